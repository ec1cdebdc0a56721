// RegFile: the text form of one registry root, as kept on disk (REGEDIT4 format).
//
// A QregTree holds the keys of one root in file order; each key holds its typed values.
// Key and value names compare ASCII-case-insensitively, as registry names do, and keep
// the spelling they were first written with. Value data are raw bytes: a string value
// holds its text plus the terminating NUL, a REG_DWORD value four little-endian bytes.
//
//   QregTree tree;
//   if (!RegFileParse(text, "HKEY_LOCAL_MACHINE", tree)) { /* damaged */ }
//   std::string out = RegFileFormat(tree, "HKEY_LOCAL_MACHINE");
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

struct QregValue {
    std::string name; // empty: the key's unnamed default value
    uint32_t type = REG_NONE;
    std::string data; // raw bytes
};

struct QregKey {
    std::string path; // below the root, components joined by "\"; empty for the root itself
    std::vector<QregValue> values;
};

struct QregTree {
    std::vector<QregKey> keys;
};

// Byte-wise ASCII-case-insensitive equality of registry names.
bool RegNameEqual(const std::string& a, const std::string& b);
// True when `path` names a key of the tree or one of its ancestors (the root always exists).
bool RegTreeHasKey(const QregTree& tree, const std::string& path);
// The key's entry, created at the end when missing.
QregKey& RegTreeAddKey(QregTree& tree, const std::string& path);
QregKey* RegTreeFindKey(QregTree& tree, const std::string& path);
const QregValue* RegKeyFindValue(const QregKey& key, const std::string& name);
void RegKeySetValue(QregKey& key, const QregValue& value);

// Parses a whole file in time proportional to its size; a UTF-8 byte order mark before the
// header is passed over. False, with `tree` empty, when the text is not a well-formed REGEDIT4
// file of root `rootName`; `damagedLine` (when given) is then the number of the first line
// not understood, counted from 1, or 0 when the text has no "REGEDIT4" header at all.
bool RegFileParse(const std::string& text, const std::string& rootName, QregTree& tree,
                  size_t* damagedLine = nullptr);
std::string RegFileFormat(const QregTree& tree, const std::string& rootName);
