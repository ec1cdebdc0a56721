// HackSelection: selecting the installed hack in ~/.xscreensaver and taking it back.
#include "saver/HackSelection.h"

#include "framework/settings/InstallPaths.h"
#include "framework/settings/PictureSource.h"
#include "framework/settings/RegistryAccess.h"
#include "platform/XsConfig.h"

#include <cstdio>
#include <unistd.h>

const char* const HackTitle = "Vorlatic Effect";
// Holds four texts: File, Mode, Selected and Entry.
const char* const HackRecordKey = "\\Software\\Vorlatic Effect\\1.0\\xscreensaver";

namespace {

// How the record names the entry's state before "/d"; an empty "Entry" means no record.
const char* EntryWord(XsEntryBefore entry) {
    // These words are stored and ReadRecord compares against them, so a word changed here must
    // change there too, or records already written are read as Listed.
    switch (entry) {
    case XsEntryBefore::Absent:
        return "added";
    case XsEntryBefore::Disabled:
        return "enabled";
    default:
        return "listed";
    }
}

// An absent value is kept as an empty text: neither "mode" nor "selected" is ever empty.
std::string Stored(const std::optional<std::string>& value) {
    return value.value_or("");
}
// The inverse of Stored: an absent mode is written as "" and comes back as no value, while "one"
// comes back as "one".
std::optional<std::string> Unstored(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

std::string Get(const char* name) {
    return RegGetStr(HKEY_CURRENT_USER, HackRecordKey, name, "");
}
bool Put(const char* name, const std::string& value, std::string& why) {
    return RegPutStr(HKEY_CURRENT_USER, HackRecordKey, name, value, &why);
}

// The record of what "/d" replaced in `file`; none when there is none for that file.
std::optional<XsSelection> ReadRecord(const std::string& file) {
    const std::string entry = Get("Entry");
    // One record is kept at a time, and it counts only for the file it was made for; with another
    // settings file it reads as no record.
    if (entry.empty() || Get("File") != file) return std::nullopt;
    XsSelection before;
    // Any word other than "added" and "enabled" is taken as Listed.
    before.entry = entry == "added"     ? XsEntryBefore::Absent
                   : entry == "enabled" ? XsEntryBefore::Disabled
                                        : XsEntryBefore::Listed;
    before.mode = Unstored(Get("Mode"));
    before.selected = Unstored(Get("Selected"));
    return before;
}

bool WriteRecord(const std::string& file, const XsSelection& before, std::string& why) {
    // Entry is written last and the chain stops at the first failure. Where no record stood
    // before, a write that breaks off leaves Entry empty, and ReadRecord sees no record rather
    // than half of one.
    return Put("File", file, why) && Put("Mode", Stored(before.mode), why) &&
           Put("Selected", Stored(before.selected), why) &&
           Put("Entry", EntryWord(before.entry), why);
}

std::string Shown(const std::optional<std::string>& value) {
    return value ? *value : "(none: xscreensaver's default)";
}

// The order of the choices, and the choice the show makes now with the reasons for it.
void SayPictureSource() {
    const PictureSourceInputs inputs = CurrentPictureSourceInputs("");
    std::printf("VorlaRun: the show plays the folder chosen with \"VorlaRun /c\", else "
                "xscreensaver's image folder when \"Choose random images\" is on in "
                "xscreensaver-settings (Advanced), else your pack %s, else the built-in "
                "pictures\n",
                inputs.userPack.c_str());
    for (const std::string& line : ChoosePictureSource(inputs).trace)
        std::printf("VorlaRun: %s\n", line.c_str());
}

// The hack selected in ~/.xscreensaver, where xscreensaver and the hack are installed.
void SelectInXScreenSaver(QsaverSession& session) {
    const std::string hack = InstalledHackPath();
    // A missing xscreensaver or hack is only reported: the session does not fail and the settings
    // file is not touched.
    if (!XsDaemonInstalled()) {
        std::printf("VorlaRun: xscreensaver is not installed; its settings are left alone\n");
        return;
    }
    // The hack has to be executable by the user running this, not merely present.
    if (access(hack.c_str(), X_OK) != 0) {
        std::printf("VorlaRun: the hack %s is not installed; xscreensaver's settings are left "
                    "alone\n",
                    hack.c_str());
        return;
    }
    const std::string file = XsUserFile();
    const std::string entry = XsHackEntry(hack, HackTitle);
    if (entry.empty())
        return SsFail(session, "cannot select the hack in " + file + ": its path \"" + hack +
                                   "\" cannot be written there");
    XsSelection done;
    std::string error;
    if (!XsInstallProgram(file, XsAppDefaultsFile, entry, done, error))
        return SsFail(session, "cannot select the hack in " + file + ": " + error);
    const std::string at = "entry " + std::to_string(done.index) + " of the programs in " + file;
    // Returning here keeps the record of the first "/d". Writing one now would store the hack's
    // own selection as the user's earlier one, and "/u" would have nothing else to restore.
    if (!done.changed) {
        std::printf("VorlaRun: \"%s\" (%s) was already selected\n", HackTitle, at.c_str());
        return;
    }
    const char* how = done.entry == XsEntryBefore::Absent     ? "added and selected"
                      : done.entry == XsEntryBefore::Disabled ? "enabled and selected"
                                                              : "selected";
    // The mode and selection in brackets are the ones just replaced; the same values go into the
    // record below.
    std::printf("VorlaRun: %s \"%s\" (%s: %s); mode: one, selected: %zu (were %s, %s)\n", how,
                HackTitle, at.c_str(), entry.c_str(), done.index, Shown(done.mode).c_str(),
                Shown(done.selected).c_str());
    // A second "/d" finds the entry the first one added: it is still that one's to take away.
    const std::optional<XsSelection> earlier = ReadRecord(file);
    // Example: the first "/d" adds the entry and records "added"; the user then picks another
    // hack; the second "/d" finds the entry Listed. Taking Absent over from the record lets "/u"
    // still remove the entry, while mode and selected are the user's newer choice.
    if (earlier && done.entry == XsEntryBefore::Listed) done.entry = earlier->entry;
    // A failure here does not undo the selection: the hack stays selected and only the way back is
    // lost.
    if (!WriteRecord(file, done, error))
        SsFail(session, "cannot record the earlier selection, so \"VorlaRun /u\" cannot restore "
                        "it: " +
                            error);
}

} // namespace

// The picture source is printed even when the selection failed or was skipped, since
// SelectInXScreenSaver returns normally in those cases.
void SelectInstalledHack(QsaverSession& session) {
    SelectInXScreenSaver(session);
    SayPictureSource();
}

void UnselectInstalledHack(QsaverSession& session) {
    const std::string file = XsUserFile();
    // Without a record, the entry is taken away and xscreensaver's defaults return.
    const std::optional<XsSelection> record = ReadRecord(file);
    // Absent makes the entry count as one that "/d" added, and the two empty values stand for a
    // mode and selection that were never set.
    const XsSelection before =
        record.value_or(XsSelection{false, 0, XsEntryBefore::Absent, {}, {}});
    const std::string hack = InstalledHackPath();
    // Only the file name is kept: a path ending in "/hack" gives "hack --root". Without a slash,
    // rfind returns npos, adding 1 wraps to 0, and the whole text is used.
    const std::string entry = hack.substr(hack.rfind('/') + 1) + " --root";
    XsUndo done;
    std::string error;
    // On failure the function returns before the record is cleared, so a later "/u" can try again
    // with the same earlier state.
    if (!XsUninstallProgram(file, entry, before, done, error))
        return SsFail(session, "cannot take back the selection in " + file + ": " + error);
    if (!record) std::printf("VorlaRun: no earlier selection is recorded for %s\n", file.c_str());
    if (!done.changed) {
        std::printf("VorlaRun: nothing to take back in %s\n", file.c_str());
    } else {
        // Removing, disabling and restoring are reported independently, so one run can print more
        // than one of these lines.
        if (done.removed)
            std::printf("VorlaRun: removed \"%s\" from the programs in %s\n", HackTitle,
                        file.c_str());
        if (done.disabled)
            std::printf("VorlaRun: disabled \"%s\" again in the programs in %s\n", HackTitle,
                        file.c_str());
        if (done.restored)
            std::printf("VorlaRun: restored mode: %s, selected: %s in %s\n",
                        Shown(before.mode).c_str(), Shown(before.selected).c_str(), file.c_str());
    }
    // Emptying Entry is enough to void the record, because ReadRecord looks at it first; the other
    // three texts stay behind unread. It is done even when nothing had to be taken back, so that a
    // later "/d" does not inherit an outdated entry state.
    if (record && !Put("Entry", "", error)) SsFail(session, "cannot clear the record: " + error);
}
