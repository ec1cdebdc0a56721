// RegistryAccess: a thin layer over the registry store that never lets a failure escape.
//
// A Qregistry accessor holds a root and at most one open current key. Every operation also
// accepts no accessor (nullptr) and then behaves as on a failure: an open yields false, a
// read its default, a write nothing. Reads fall back to the caller's default; they work
// wherever the settings can be read, read-only ones included. A write (or a key creation)
// that cannot be made returns false, never pretends to succeed: the trace, when it is on,
// gets the line "Settings not stored: " and the reason, and the accessor keeps the reason,
// naming the file, for a box or a message of the caller's (RegScopedKey::Failure, or the `why`
// of the one-shot calls). No reason is kept anywhere else.
//
//   const RegScopedKey key(HKEY_LOCAL_MACHINE, "\\Software\\Vorlatic Effect\\1.0", true);
//   if (!RegWriteInt(key, "FrameDelay", 20)) report(key.Failure());
//
// The one-shot RegGetStr/RegPutStr and the file-association lookups of HKEY_CLASSES_ROOT
// (RegExtClass, RegVerbCommand) make and release their own accessor.
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <functional>
#include <string>

struct Qregistry {
    uint32_t root = HKEY_CURRENT_USER;
    bool isOpen = false;
    std::string currentKey; // below the root, components joined by "\"
    std::string failure;    // why the latest open or change through it failed; empty on success
};

// An accessor on `root`; NoValue stands for HKEY_CURRENT_USER. nullptr on any failure.
Qregistry* RegCreate(uint32_t root);
void RegFree(Qregistry* reg);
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
// False, with the reason in `*why` when given, when the text could not be stored.
bool RegPutStr(uint32_t root, const std::string& path, const std::string& name,
               const std::string& text, std::string* why = nullptr);
// Sets the string value `name` to what `change` makes of its text stored now (empty when
// missing or not a string), in one step under the settings lock (RegStoreUpdateValue): for a
// value that several programs add to at once. Creates the key when missing. False, with the
// reason in `*why` when given (and the trace line of any failed write), when it was not stored.
// `lockWaitMs` bounds the wait for the settings lock (RegStoreUpdateValue); when it is not had
// in time, `change` is not called and nothing is stored.
bool RegUpdateStr(uint32_t root, const std::string& path, const std::string& name,
                  const std::function<std::string(const std::string& current)>& change,
                  std::string* why = nullptr, int32_t lockWaitMs = RegLockWaitForever);

// A key opened for one scope: the accessor is made and `path` opened (created where `create`
// is set and the rights allow) on construction, and both are released when the scope ends,
// also on an early return. It converts to its accessor, so the RegRead/RegWrite calls take it
// as it is; when the key did not open, reads give their defaults and writes store nothing.
class RegScopedKey {
  public:
    RegScopedKey(uint32_t root, const std::string& path, bool create);
    ~RegScopedKey();
    RegScopedKey(const RegScopedKey&) = delete;
    RegScopedKey& operator=(const RegScopedKey&) = delete;

    operator Qregistry*() const { return reg_; }
    bool IsOpen() const { return reg_ != nullptr && reg_->isOpen; }
    // Why the latest open or change through this key failed; empty when it succeeded.
    std::string Failure() const;

  private:
    Qregistry* reg_;
};

// File associations, all under HKEY_CLASSES_ROOT and opened without creating.
std::string RegExtKey(const std::string& extension);
std::string RegClassKey(const std::string& fileClass);
std::string RegVerbKey(const std::string& classKey, const std::string& verb);
std::string RegExtClass(const std::string& extension);
std::string RegVerbCommand(const std::string& fileClass, const std::string& verb);
