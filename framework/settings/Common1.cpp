// Settings-key accessors shared by the player and the front-end.
#include "framework/settings/Common1.h"

#include "framework/runtime/Basic.h"
#include "framework/settings/MiscProcs.h"
#include "framework/settings/RegWrap.h"

const char* const SettingsKey = "\\Software\\Vorlatic Effect\\1.0";

std::string ReadInstFolder() {
    return AddSlash(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", ""));
}

int32_t ReadFrameDelay() {
    int32_t delay = DefaultFrameDelay;
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    if (RegOpenKey(reg, SettingsKey, true)) {
        delay = RegReadInt(reg, "FrameDelay", DefaultFrameDelay);
        // LimitInt caps at the top first, then at the bottom.
        delay = LimitInt(delay, MinFrameDelay, MaxFrameDelay);
    }
    RegFree(reg);
    return delay;
}

void WriteFrameDelay(int32_t delay) {
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    if (RegOpenKey(reg, SettingsKey, true)) RegWriteInt(reg, "FrameDelay", delay);
    RegFree(reg);
}

bool ReadFirstRun() {
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    bool flag = RegOpenKey(reg, SettingsKey, true) ? RegReadBool(reg, "FirstRun", true) : true;
    RegFree(reg);
    return flag;
}

void WriteFirstRun(bool flag) {
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    if (RegOpenKey(reg, SettingsKey, true)) RegWriteBool(reg, "FirstRun", flag);
    RegFree(reg);
}
