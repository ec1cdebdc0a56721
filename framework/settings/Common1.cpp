// Settings-key accessors shared by the player and the front-end.
#include "framework/settings/Common1.h"

#include "framework/runtime/Basic.h"
#include "framework/settings/MiscProcs.h"
#include "framework/settings/RegWrap.h"

const char* const SettingsKey = "\\Software\\Vorlatic Effect\\1.0";

std::string ReadInstFolder() {
    // The default must be empty: ReadDataFolder takes an empty result as not set and uses the
    // installed folder.
    return AddSlash(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", ""));
}

int32_t ReadFrameDelay() {
    // Stays in force when the key cannot be opened; RegFree runs on both paths.
    int32_t delay = DefaultFrameDelay;
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    if (RegOpenKey(reg, SettingsKey, true)) {
        // A stored 100 comes back as 40 and a stored 0 as 1.
        delay = RegReadInt(reg, "FrameDelay", DefaultFrameDelay);
        // LimitInt caps at the top first, then at the bottom.
        delay = LimitInt(delay, MinFrameDelay, MaxFrameDelay);
    }
    RegFree(reg);
    return delay;
}

bool WriteFrameDelay(int32_t delay) {
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    // The write is tried only when the key opened, so the result is true only if both steps
    // succeeded; RegFree must follow either way.
    const bool stored = RegOpenKey(reg, SettingsKey, true) && RegWriteInt(reg, "FrameDelay", delay);
    RegFree(reg);
    return stored;
}

bool ReadFirstRun() {
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    // A key that cannot be opened counts as a first run, the same answer as a missing value.
    bool flag = RegOpenKey(reg, SettingsKey, true) ? RegReadBool(reg, "FirstRun", true) : true;
    RegFree(reg);
    return flag;
}

bool WriteFirstRun(bool flag) {
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    const bool stored = RegOpenKey(reg, SettingsKey, true) && RegWriteBool(reg, "FirstRun", flag);
    RegFree(reg);
    return stored;
}

std::string ReadImageFolder() {
    return RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "ImageFolder", "");
}

bool WriteImageFolder(const std::string& folder) {
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    const bool stored =
        RegOpenKey(reg, SettingsKey, true) && RegWriteStr(reg, "ImageFolder", folder);
    RegFree(reg);
    return stored;
}

std::string DataFolderMessage(const std::string& folder) {
    // Asked first: with unreadable settings the folder may be just a fallback, and a message about
    // it would hide the real cause.
    const std::string problem = RegRootProblem(HKEY_LOCAL_MACHINE);
    if (!problem.empty()) return "Settings could not be read!\r\n" + problem + ".";
    return "Data folder does not exist!\r\n\"" + folder + "\"";
}
