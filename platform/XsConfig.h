// XsConfig: making a hack the one that xscreensaver runs, in the user's ~/.xscreensaver.
//
// The file is xscreensaver's own resource file: "name: value" lines, a line ending in a
// backslash continued on the next one, "!", "#" and ";" starting comments. The value of
// "programs" is a multi-line string: "\n" escapes separate its entries, each entry is
// "[-] [visual:] ["Pretty name"] command" (a leading "-" keeps it out of random mode), and
// "selected" counts every entry from 0, disabled ones included. xscreensaver appends the
// system's hacks that the user's list lacks after the user's list, so an index into the user's
// list stays valid. Lines may end in CR LF; lines added or replaced take the file's own ends.
//
//   XsSelection done;
//   std::string error;
//   if (XsDaemonInstalled() && !XsInstallProgram(XsUserFile(), XsAppDefaultsFile,
//                                                XsHackEntry(hackPath, "My Hack"), done, error))
//       report(error);
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The system-wide defaults, whose "*programs" list a new user file starts from.
extern const char* const XsAppDefaultsFile;

// True when an "xscreensaver" program is found in $PATH.
bool XsDaemonInstalled();
// $HOME/.xscreensaver (the account's home folder when $HOME is unset or empty).
std::string XsUserFile();
// The "programs" entry that runs the hack at `hackPath` on xscreensaver's window, shown as
// `name` in xscreensaver's settings: the hack's bare file name when it lives in xscreensaver's
// hack folder (which xscreensaver puts in $PATH), else its full path, in single quotes when the
// shell needs them. Empty when the path or the name cannot be written into the file safely (a
// quote, a control character, a backslash in the name).
std::string XsHackEntry(const std::string& hackPath, const std::string& name);

// The raw value of the "programs" resource of an app-defaults text (continuations joined,
// escapes kept); empty when there is none.
std::string XsDefaultPrograms(const std::string& appDefaults);
// How the hack's entry stood in the list before it was selected.
enum class XsEntryBefore { Listed, Absent, Disabled };
// What XsSelectProgram did, enough to tell the user and to take it back.
struct XsSelection {
    bool changed = false;
    size_t index = 0; // the entry's place in the list, which "selected" now holds
    XsEntryBefore entry = XsEntryBefore::Listed;
    std::optional<std::string> mode, selected; // the values before; none when the file had none
};
// Makes the program of `entry` the one hack of the user file `text`: adds `entry` at the end of
// the "programs" list unless an entry runs the same program (a disabled one is enabled), then
// sets "mode: one" and "selected" to its index. A file without "programs" starts from
// `defaultPrograms`. Every other line stays as it was.
XsSelection XsSelectProgram(std::string& text, const std::string& defaultPrograms,
                            const std::string& entry);

// What XsUnselectProgram did.
struct XsUndo {
    bool changed = false;
    bool removed = false, disabled = false; // the entry taken out of the list, or disabled again
    bool restored = false;                  // "mode" and "selected" are the ones of `before`
};
// Takes back what XsSelectProgram did, as `before` describes it: an entry it added is removed,
// one it enabled is disabled again, and while the program of `entry` is still the one selected,
// "mode" and "selected" get their earlier values (a line that was absent is removed). A user who
// has since selected another hack keeps that choice.
XsUndo XsUnselectProgram(std::string& text, const std::string& entry, const XsSelection& before);

// Files larger than this are no xscreensaver settings and are refused unread.
constexpr size_t XsMaxFileBytes = 1 << 20;
// XsSelectProgram on the files: a missing user file counts as empty, a missing app-defaults
// file as an empty list. Only regular files are read (a FIFO, a device or a folder is refused
// without waiting on it), and none beyond XsMaxFileBytes. The user file is only written when it
// changes, atomically (temporary file, fsync, rename), and through a symbolic link to its
// target. False when a file could not be read or written; `error` then says which and why.
bool XsInstallProgram(const std::string& userFile, const std::string& appDefaultsFile,
                      const std::string& entry, XsSelection& done, std::string& error);
// XsUnselectProgram on the user file, read and written as above; a missing file has nothing to
// take back.
bool XsUninstallProgram(const std::string& userFile, const std::string& entry,
                        const XsSelection& before, XsUndo& done, std::string& error);

// The folder that xscreensaver's image hacks take their pictures from, as the user file's text
// `userText` names it: the value of "imageDirectory" (trimmed, "~" kept as written) when
// "chooseRandomImages" is on ("true", "yes" or "on", in any case, as xscreensaver reads a
// boolean); none when it is off, absent, or the folder is empty.
std::optional<std::string> XsImageFolder(const std::string& userText);
// Reads the user file, with the same limits as XsInstallProgram, and never writes it. A missing
// file reads as empty. False when it could not be read; `error` then says which and why.
bool XsReadUserFile(const std::string& userFile, std::string& text, std::string& error);
