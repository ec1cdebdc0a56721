// REGEDIT4 text of one root. What we write:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Vorlatic Effect\1.0]
//   "InstFolder"="/opt/vorla/"
//   "FrameDelay"=dword:00000011
//   @="unnamed default value"
//   "Odd"=hex(2):41,00
//
// Strings of printable bytes with one terminating NUL are written in quotes (escaping "\" and
// '"'); any other data as hex(<type>): bytes, so every value survives exactly. The parser is
// strict: anything it does not understand makes the whole file damaged, so that a stray edit
// never turns into half-read settings.
#include "platform/RegFile.h"

#include <cstdio>

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool StartsWithName(const std::string& path, const std::string& prefix) {
    if (path.size() < prefix.size()) return false;
    return RegNameEqual(path.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses `"text"` starting at text[pos] == '"'; leaves pos after the closing quote.
bool ParseQuoted(const std::string& text, size_t& pos, std::string& out) {
    out.clear();
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) return false;
            c = text[++i];
        }
        out += c;
    }
    return false;
}

bool ParseHexBytes(const std::string& text, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (i + 2 > text.size()) return false;
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
        if (i == text.size()) break;
        if (text[i] != ',' || i + 1 == text.size()) return false;
        ++i;
    }
    return true;
}

bool ParseData(const std::string& text, QregValue& value) {
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string s;
        if (!ParseQuoted(text, pos, s) || pos != text.size()) return false;
        value.type = REG_SZ;
        value.data = s + '\0';
        return true;
    }
    if (text.compare(0, 6, "dword:") == 0) {
        std::string digits = text.substr(6);
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t n = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            n = n * 16 + uint32_t(d);
        }
        value.type = REG_DWORD;
        value.data.clear();
        for (int i = 0; i < 4; ++i)
            value.data += char((n >> (8 * i)) & 0xFF);
        return true;
    }
    std::string bytes;
    if (text.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        bytes = text.substr(4);
    } else if (text.compare(0, 4, "hex(") == 0) {
        size_t close = text.find("):", 4);
        if (close == std::string::npos || close == 4 || close > 12) return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            int d = HexDigit(text[i]);
            if (d < 0) return false;
            type = type * 16 + uint32_t(d);
        }
        value.type = type;
        bytes = text.substr(close + 2);
    } else {
        return false;
    }
    return ParseHexBytes(bytes, value.data);
}

// One logical line: a hex list may continue over lines ending in "\".
bool NextLogicalLine(const std::string& text, size_t& pos, std::string& line) {
    if (pos >= text.size()) return false;
    line.clear();
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(pos, end - pos);
        pos = end + 1;
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        if (!line.empty()) {
            size_t first = piece.find_first_not_of(" \t");
            piece = first == std::string::npos ? std::string() : piece.substr(first);
        }
        line += piece;
        if (line.size() >= 2 && line.back() == '\\' && line[line.size() - 2] == ',' &&
            line.find("=hex") != std::string::npos) {
            line.pop_back();
            continue;
        }
        break;
    }
    return true;
}

bool PrintableText(const std::string& data) {
    if (data.empty() || data.back() != '\0') return false;
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string HexList(const std::string& data) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
        if (i > 0) out += ',';
        out += buf;
    }
    return out;
}

std::string FormatData(const QregValue& value) {
    if ((value.type == REG_SZ) && PrintableText(value.data))
        return Quote(value.data.substr(0, value.data.size() - 1));
    if (value.type == REG_DWORD && value.data.size() == 4) {
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = n * 256 + static_cast<unsigned char>(value.data[i]);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        return buf;
    }
    if (value.type == REG_BINARY) return "hex:" + HexList(value.data);
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
    return buf + HexList(value.data);
}

} // namespace

bool RegNameEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool RegTreeHasKey(const QregTree& tree, const std::string& path) {
    if (path.empty()) return true;
    for (const QregKey& key : tree.keys) {
        if (RegNameEqual(key.path, path)) return true;
        if (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
            StartsWithName(key.path, path))
            return true;
    }
    return false;
}

QregKey* RegTreeFindKey(QregTree& tree, const std::string& path) {
    for (QregKey& key : tree.keys)
        if (RegNameEqual(key.path, path)) return &key;
    return nullptr;
}

QregKey& RegTreeAddKey(QregTree& tree, const std::string& path) {
    if (QregKey* key = RegTreeFindKey(tree, path)) return *key;
    tree.keys.push_back(QregKey{path, {}});
    return tree.keys.back();
}

const QregValue* RegKeyFindValue(const QregKey& key, const std::string& name) {
    for (const QregValue& value : key.values)
        if (RegNameEqual(value.name, name)) return &value;
    return nullptr;
}

void RegKeySetValue(QregKey& key, const QregValue& value) {
    for (QregValue& old : key.values) {
        if (RegNameEqual(old.name, value.name)) {
            old.type = value.type;
            old.data = value.data;
            return;
        }
    }
    key.values.push_back(value);
}

namespace {

// Applies one non-empty, non-comment line after the header; false when it is malformed.
bool ParseLine(const std::string& line, const std::string& rootName, QregTree& tree,
               QregKey*& current) {
    if (line[0] == '[') {
        if (line.back() != ']') return false;
        std::string path = line.substr(1, line.size() - 2);
        if (!StartsWithName(path, rootName)) return false;
        path.erase(0, rootName.size());
        if (!path.empty()) {
            if (path[0] != '\\' || path.size() == 1 || path.back() == '\\' ||
                path.find("\\\\") != std::string::npos)
                return false;
            path.erase(0, 1);
        }
        current = &RegTreeAddKey(tree, path);
        return true;
    }
    if (current == nullptr) return false;
    QregValue value;
    size_t at = 1;
    if (line[0] == '"') {
        at = 0;
        if (!ParseQuoted(line, at, value.name) || value.name.empty()) return false;
    } else if (line[0] != '@') {
        return false;
    }
    if (at >= line.size() || line[at] != '=' || !ParseData(line.substr(at + 1), value))
        return false;
    RegKeySetValue(*current, value);
    return true;
}

} // namespace

bool RegFileParse(const std::string& text, const std::string& rootName, QregTree& tree) {
    tree.keys.clear();
    size_t pos = 0;
    std::string line;
    bool sawHeader = false;
    QregKey* current = nullptr;
    while (NextLogicalLine(text, pos, line)) {
        if (line.empty() || line[0] == ';') continue;
        bool ok = sawHeader ? ParseLine(line, rootName, tree, current) : line == "REGEDIT4";
        if (!ok) {
            tree.keys.clear();
            return false;
        }
        sawHeader = true;
    }
    return sawHeader;
}

std::string RegFileFormat(const QregTree& tree, const std::string& rootName) {
    std::string out = "REGEDIT4\n";
    for (const QregKey& key : tree.keys) {
        out += "\n[" + rootName + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
        for (const QregValue& value : key.values)
            out += (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" +
                   FormatData(value) + "\n";
    }
    return out;
}
