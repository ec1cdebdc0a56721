// XsConfig: making a hack the one that xscreensaver runs, in the user's ~/.xscreensaver.
//
// The file is xscreensaver's own resource file: "name: value" lines, a line ending in a
// backslash continued on the next one, "!", "#" and ";" starting comments. The value of
// "programs" is a multi-line string: "\n" escapes separate its entries, each entry is
// "[-] [visual:] ["Pretty name"] command" (a leading "-" keeps it out of random mode), and
// "selected" counts every entry from 0, disabled ones included. xscreensaver appends the
// system's hacks that the user's list lacks after the user's list, so an index into the user's
// list stays valid.
//
//   if (XsDaemonInstalled())
//       XsInstallProgram(XsUserFile(), XsAppDefaultsFile, XsHackEntry(hackPath, "My Hack"));
#pragma once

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
// Makes the program of `entry` the one hack of the user file `text`: adds `entry` at the end of
// the "programs" list unless an entry runs the same program (a disabled one is enabled), then
// sets "mode: one" and "selected" to its index. A file without "programs" starts from
// `defaultPrograms`. Every other line stays as it was. True when `text` changed.
bool XsSelectProgram(std::string& text, const std::string& defaultPrograms,
                     const std::string& entry);
// XsSelectProgram on the files: a missing user file counts as empty, a missing app-defaults
// file as an empty list. The user file is only written when it changes, atomically (temporary
// file, fsync, rename), and through a symbolic link to its target. False when a file could not
// be read or written.
bool XsInstallProgram(const std::string& userFile, const std::string& appDefaultsFile,
                      const std::string& entry);
