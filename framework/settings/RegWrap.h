// RegWrap: a thin layer over the registry store that never lets a failure escape.
//
// A Qregistry accessor holds a root and at most one open current key. Every operation also
// accepts no accessor (nullptr) and then behaves as on a failure: an open yields false, a
// read its default, a write nothing. Reads fall back to the caller's default; they work
// wherever the settings can be read, read-only ones included. A write (or a key creation)
// that cannot be made returns false, never pretends to succeed: the trace, when it is on,
// gets the line "Settings not stored: " and the reason, and RegStoreFailure() gives the
// reason, naming the file, for a box or a message of the caller's.
//
//   Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
//   if (RegOpenKey(reg, "\\Software\\Vorlatic Effect\\1.0", true))
//       RegWriteInt(reg, "FrameDelay", 20);
//   RegFree(reg);
//
// The one-shot RegGetStr/RegPutStr and the file-association lookups of HKEY_CLASSES_ROOT
// (RegExtClass, RegVerbCommand) make and release their own accessor.
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>

struct Qregistry {
    uint32_t root = HKEY_CURRENT_USER;
    bool isOpen = false;
    std::string currentKey; // below the root, components joined by "\"
};

// An accessor on `root`; NoValue stands for HKEY_CURRENT_USER. nullptr on any failure.
Qregistry* RegCreate(uint32_t root);
void RegFree(Qregistry* reg);
void RegSetRoot(Qregistry* reg, uint32_t root);
// A path beginning with "\" is taken from the root, any other from the current key.
bool RegOpenKey(Qregistry* reg, const std::string& path, bool create);
std::string RegReadStr(Qregistry* reg, const std::string& name, const std::string& fallback);
int32_t RegReadInt(Qregistry* reg, const std::string& name, int32_t fallback);
bool RegReadBool(Qregistry* reg, const std::string& name, bool fallback);
bool RegWriteStr(Qregistry* reg, const std::string& name, const std::string& text);
bool RegWriteInt(Qregistry* reg, const std::string& name, int32_t value);
bool RegWriteBool(Qregistry* reg, const std::string& name, bool value);
std::string RegGetStr(uint32_t root, const std::string& path, const std::string& name,
                      const std::string& fallback);
bool RegPutStr(uint32_t root, const std::string& path, const std::string& name,
               const std::string& text);

// File associations, all under HKEY_CLASSES_ROOT and opened without creating.
std::string RegExtKey(const std::string& extension);
std::string RegClassKey(const std::string& fileClass);
std::string RegVerbKey(const std::string& classKey, const std::string& verb);
std::string RegExtClass(const std::string& extension);
std::string RegVerbCommand(const std::string& fileClass, const std::string& verb);
