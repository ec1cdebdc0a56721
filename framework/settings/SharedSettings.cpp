// Settings-key accessors shared by the player and the front-end.
#include "framework/settings/SharedSettings.h"

#include "framework/runtime/TrackedResources.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/TextHelpers.h"

// The leading "\" makes the path count from the root. The extern declaration in the header gives
// this constant external linkage, which a const at namespace scope would otherwise lack.
const char* const SettingsKey = "\\Software\\Vorlatic Effect\\1.0";

std::string ReadInstFolder() {
    return AddSlash(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", ""));
}

int32_t ReadFrameDelay() {
    // Opened with creation, so even this read makes the key when it is missing. If that fails,
    // RegReadInt still returns the default.
    const RegScopedKey key(HKEY_LOCAL_MACHINE, SettingsKey, true);
    // LimitInt caps at the top first, then at the bottom.
    return LimitInt(RegReadInt(key, "FrameDelay", DefaultFrameDelay), MinFrameDelay, MaxFrameDelay);
}

bool WriteFrameDelay(int32_t delay, std::string* why) {
    const RegScopedKey key(HKEY_LOCAL_MACHINE, SettingsKey, true);
    const bool stored = RegWriteInt(key, "FrameDelay", delay);
    if (!stored && why != nullptr) *why = key.Failure();
    return stored;
}

bool ReadFirstRun() {
    // Any stored integer other than 0 reads as true, and a missing value counts as a first run.
    // Like ReadFrameDelay, this creates the key when it can.
    return RegReadBool(RegScopedKey(HKEY_LOCAL_MACHINE, SettingsKey, true), "FirstRun", true);
}

bool WriteFirstRun(bool flag) {
    return RegWriteBool(RegScopedKey(HKEY_LOCAL_MACHINE, SettingsKey, true), "FirstRun", flag);
}

std::string ReadImageFolder() {
    return RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "ImageFolder", "");
}

bool WriteImageFolder(const std::string& folder, std::string* why) {
    const RegScopedKey key(HKEY_LOCAL_MACHINE, SettingsKey, true);
    const bool stored = RegWriteStr(key, "ImageFolder", folder);
    if (!stored && why != nullptr) *why = key.Failure();
    return stored;
}

QshowChoices ReadShowChoices() {
    const RegScopedKey key(HKEY_LOCAL_MACHINE, SettingsKey, false);
    QshowChoices choices;
    choices.HoldSeconds = LimitInt(RegReadInt(key, "HoldSeconds", DefaultHoldSeconds),
                                   MinHoldSeconds, MaxHoldSeconds);
    choices.FitWholePhoto = RegReadBool(key, "FitWholePhoto", false);
    const int32_t captions = RegReadInt(key, "Captions", int32_t(CaptionChoice::PackPictures));
    // The range is checked before the cast, so that no number without an enumerator gets into
    // Captions: a stored 3 leaves the PackPictures that QshowChoices starts with.
    if (captions >= int32_t(CaptionChoice::Off) && captions <= int32_t(CaptionChoice::EveryPicture))
        choices.Captions = CaptionChoice(captions);
    choices.PackFlips = RegReadBool(key, "PackFlips", true);
    return choices;
}

bool WriteShowChoices(const QshowChoices& choices, std::string* why) {
    const RegScopedKey key(HKEY_LOCAL_MACHINE, SettingsKey, true);
    // The chain stops at the first write that fails, which keeps its reason in the key; a further
    // write would clear it. Values written before that point stay stored, so false does not mean
    // that nothing changed.
    const bool stored = RegWriteInt(key, "HoldSeconds", choices.HoldSeconds) &&
                        RegWriteBool(key, "FitWholePhoto", choices.FitWholePhoto) &&
                        RegWriteInt(key, "Captions", int32_t(choices.Captions)) &&
                        RegWriteBool(key, "PackFlips", choices.PackFlips);
    if (!stored && why != nullptr) *why = key.Failure();
    return stored;
}

std::string DataFolderMessage(const std::string& folder) {
    // Asked first because ReadInstFolder gives an empty folder both for an unset value and for
    // unreadable settings, and the folder alone cannot tell them apart.
    const std::string problem = RegRootProblem(HKEY_LOCAL_MACHINE);
    if (!problem.empty()) return "Settings could not be read!\r\n" + problem + ".";
    return "Data folder does not exist!\r\n\"" + folder + "\"";
}
