// Registry wrapper: every failure ends in the caller's default or in nothing.
#include "framework/settings/RegistryAccess.h"

#include "framework/runtime/Trace.h"
#include "framework/runtime/TrackedResources.h"

#include <new>

namespace {

// Registry key paths always use "\", whatever the file system's separator.
std::string StripKeySlashes(std::string text) {
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    return text;
}

std::string AddKeySlash(const std::string& text) {
    return (text.empty() || text.back() == '\\') ? text : text + '\\';
}

// The key below the root that `path` names from the accessor's position; false when invalid.
bool ResolvePath(const Qregistry& reg, const std::string& path, std::string& resolved) {
    std::string relative = StripKeySlashes(path);
    // The leading "\" is tested on the path as given, since stripping has already emptied a path
    // made of slashes alone. Such a path names the root itself, and the empty check keeps
    // substr(1) off an empty string, where it would throw.
    bool fromRoot = !path.empty() && path[0] == '\\';
    if (fromRoot) {
        relative = relative.empty() ? relative : relative.substr(1);
        resolved = relative;
    } else if (reg.isOpen && !reg.currentKey.empty()) {
        // With "Software" open, the path "Tools\" resolves to "Software\Tools". An empty path
        // keeps the current key, and with no key open a relative path starts at the root.
        resolved = relative.empty() ? reg.currentKey : reg.currentKey + '\\' + relative;
    } else {
        resolved = relative;
    }
    // Only one leading "\" was taken off, so "\\Tools" (two slashes) still begins with one here
    // and is refused.
    return resolved.empty() || resolved[0] != '\\';
}

bool IsString(const QregValue& value) {
    return value.type == REG_SZ || value.type == REG_EXPAND_SZ;
}

bool ReadValue(Qregistry* reg, const std::string& name, QregValue& value) {
    return reg != nullptr && reg->isOpen &&
           RegStoreReadValue(reg->root, reg->currentKey, name, value);
}

// A change that could not be made is worth a line in the trace: settings that silently stay
// as they were (a read-only set-up, a full disk) are otherwise hard to explain.
bool Reported(bool stored, const Qregistry& reg) {
    if (!stored) TraceLine("Settings not stored: " + reg.failure);
    return stored;
}

bool WriteValue(Qregistry* reg, const std::string& name, uint32_t type, const std::string& data) {
    // Returning before the reason is cleared keeps the one a failed open left in the accessor, so
    // a caller that opens and then writes can still report why the key did not open. No second
    // trace line is written either.
    if (reg == nullptr || !reg->isOpen) return false;
    reg->failure.clear();
    return Reported(
        RegStoreWriteValue(reg->root, reg->currentKey, QregValue{name, type, data}, reg->failure),
        *reg);
}

// Lays the value out lowest byte first, whatever the machine's byte order: 300 (0x12C) becomes 2C
// 01 00 00. ReadDword reverses this, so the two must change together.
std::string DwordBytes(int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((bits >> (8 * i)) & 0xFF);
    return data;
}

// Leaves `result` untouched on failure. A value of another type, or a DWORD without exactly four
// bytes, counts as missing.
bool ReadDword(Qregistry* reg, const std::string& name, int32_t& result) {
    QregValue value;
    if (!ReadValue(reg, name, value) || value.type != REG_DWORD || value.data.size() != 4)
        return false;
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = bits * 256 + static_cast<unsigned char>(value.data[i]);
    result = static_cast<int32_t>(bits);
    return true;
}

} // namespace

Qregistry* RegCreate(uint32_t root) {
    if (root == static_cast<uint32_t>(NoValue)) root = HKEY_CURRENT_USER;
    if (RegRootName(root).empty()) return nullptr;
    // The nothrow form makes lack of memory a nullptr, which the other calls accept, instead of an
    // exception.
    Qregistry* reg = new (std::nothrow) Qregistry;
    if (reg != nullptr) reg->root = root;
    return reg;
}

void RegFree(Qregistry* reg) {
    delete reg;
}

bool RegOpenKey(Qregistry* reg, const std::string& path, bool create) {
    if (reg == nullptr) return false;
    reg->failure.clear();
    std::string resolved;
    // The path is resolved against the key still open, so this must come before currentKey is
    // replaced below.
    bool ok = ResolvePath(*reg, path, resolved);
    if (!ok) reg->failure = "the key path \"" + path + "\" is not valid";
    if (ok) {
        ok = RegStoreOpenKey(reg->root, resolved, create, reg->failure);
        // Only an open that may create counts as a change; a key missing on a plain read leaves no
        // trace line.
        if (create) Reported(ok, *reg);
    }
    // A failed open also closes the key that was open before, so later reads and writes cannot
    // land in the previous key by mistake.
    reg->isOpen = ok;
    reg->currentKey = ok ? resolved : std::string();
    return ok;
}

std::string RegReadStr(Qregistry* reg, const std::string& name, const std::string& fallback) {
    QregValue value;
    if (!ReadValue(reg, name, value) || !IsString(value)) return fallback;
    // Cuts the text at its first NUL, which RegWriteStr stores with it. Without a NUL, find gives
    // npos and the whole data is returned.
    return value.data.substr(0, value.data.find('\0'));
}

int32_t RegReadInt(Qregistry* reg, const std::string& name, int32_t fallback) {
    int32_t result = fallback;
    return ReadDword(reg, name, result) ? result : fallback;
}

bool RegReadBool(Qregistry* reg, const std::string& name, bool fallback) {
    int32_t result = 0;
    return ReadDword(reg, name, result) ? result != 0 : fallback;
}

bool RegWriteStr(Qregistry* reg, const std::string& name, const std::string& text) {
    return WriteValue(reg, name, REG_SZ, text + '\0');
}

bool RegWriteInt(Qregistry* reg, const std::string& name, int32_t value) {
    return WriteValue(reg, name, REG_DWORD, DwordBytes(value));
}

bool RegWriteBool(Qregistry* reg, const std::string& name, bool value) {
    return WriteValue(reg, name, REG_DWORD, DwordBytes(value ? 1 : 0));
}

std::string RegGetStr(uint32_t root, const std::string& path, const std::string& name,
                      const std::string& fallback) {
    // The temporary key lives until the end of the full expression, so it stays open during the
    // read and is freed once the result is made.
    return RegReadStr(RegScopedKey(root, path, false), name, fallback);
}

bool RegPutStr(uint32_t root, const std::string& path, const std::string& name,
               const std::string& text, std::string* why) {
    const RegScopedKey key(root, path, true);
    const bool stored = RegWriteStr(key, name, text);
    // The reason has to be copied here, because the accessor that holds it is freed on return. It
    // covers a failed open as well as a failed write.
    if (!stored && why != nullptr) *why = key.Failure();
    return stored;
}

bool RegUpdateStr(uint32_t root, const std::string& path, const std::string& name,
                  const std::function<std::string(const std::string& current)>& change,
                  std::string* why, int32_t lockWaitMs) {
    // This accessor is never opened: it carries the root and the reason, and being closed it makes
    // ResolvePath take any path from the root.
    Qregistry reg;
    reg.root = root;
    std::string resolved;
    if (RegRootName(root).empty() || !ResolvePath(reg, path, resolved)) {
        reg.failure = "the key path \"" + path + "\" is not valid";
    } else {
        const auto update = [&](const QregValue* current) {
            const std::string text = current != nullptr && IsString(*current)
                                         ? current->data.substr(0, current->data.find('\0'))
                                         : std::string();
            // The result is stored as REG_SZ even when the current value was REG_EXPAND_SZ.
            return QregValue{name, REG_SZ, change(text) + '\0'};
        };
        if (RegStoreUpdateValue(root, resolved, name, update, reg.failure, lockWaitMs)) return true;
    }
    Reported(false, reg);
    if (why != nullptr) *why = reg.failure;
    return false;
}

RegScopedKey::RegScopedKey(uint32_t root, const std::string& path, bool create)
    : reg_(RegCreate(root)) {
    // The outcome is not checked here: RegOpenKey accepts a null accessor, and a failure shows
    // later through IsOpen and Failure.
    RegOpenKey(reg_, path, create);
}

RegScopedKey::~RegScopedKey() {
    RegFree(reg_);
}

std::string RegScopedKey::Failure() const {
    // Without an accessor there is nowhere to keep a reason, so a fixed text stands in.
    return reg_ != nullptr ? reg_->failure : "the registry root is not one the store keeps";
}

// Turns "jpg", ".jpg" and "\.jpg" alike into "\.jpg"; an empty extension stays empty, which
// RegExtClass takes as nothing to look up.
std::string RegExtKey(const std::string& extension) {
    if (extension.empty()) return extension;
    std::string key = extension[0] == '\\' ? extension : '\\' + extension;
    if (key.size() < 2 || key[1] != '.') key.insert(1, 1, '.');
    return key;
}

// Gives exactly the form RegVerbKey builds on: "jpegfile\" becomes "\jpegfile". Slashes alone give
// an empty key, on which RegVerbCommand stops.
std::string RegClassKey(const std::string& fileClass) {
    std::string key = StripKeySlashes(fileClass);
    if (!key.empty() && key[0] != '\\') key.insert(0, 1, '\\');
    return key;
}

std::string RegVerbKey(const std::string& classKey, const std::string& verb) {
    return classKey + "\\shell\\" + verb;
}

std::string RegExtClass(const std::string& extension) {
    std::string key = RegExtKey(extension);
    return key.empty() ? key : RegGetStr(HKEY_CLASSES_ROOT, key, "", "");
}

std::string RegVerbCommand(const std::string& fileClass, const std::string& verb) {
    std::string classKey = RegClassKey(fileClass);
    if (classKey.empty() || verb.empty()) return std::string();
    // For "jpegfile" and "open" the key is "\jpegfile\shell\open\Command". AddKeySlash avoids a
    // doubled slash when the verb already ends in one.
    return RegGetStr(HKEY_CLASSES_ROOT, AddKeySlash(RegVerbKey(classKey, verb)) + "Command", "",
                     "");
}
