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
#include <unordered_map>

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

// One logical line: a hex list may continue over lines ending in "\". `lineNumber` counts
// the physical lines read so far.
bool NextLogicalLine(const std::string& text, size_t& pos, std::string& line, size_t& lineNumber) {
    if (pos >= text.size()) return false;
    line.clear();
    bool hexList = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        size_t from = pos;
        size_t to = end;
        pos = end + 1;
        ++lineNumber;
        if (to > from && text[to - 1] == '\r') --to;
        if (line.empty()) {
            line.assign(text, from, to - from);
            hexList = line.find("=hex") != std::string::npos;
        } else {
            while (from < to && (text[from] == ' ' || text[from] == '\t'))
                ++from;
            line.append(text, from, to - from);
        }
        if (hexList && line.size() >= 2 && line.back() == '\\' && line[line.size() - 2] == ',') {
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

std::string FoldedName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
        c = LowerAscii(c);
    return folded;
}

// The tree being read, its key and value names indexed (case folded, as names compare), so
// that a file of n keys and values reads in time proportional to n.
class TreeReader {
  public:
    explicit TreeReader(QregTree& tree) : tree_(tree) {}

    void OpenKey(const std::string& path) {
        auto [at, added] = keyIndex_.emplace(FoldedName(path), tree_.keys.size());
        if (added) {
            tree_.keys.push_back(QregKey{path, {}});
            valueIndex_.emplace_back();
        }
        current_ = at->second;
    }
    bool HasKey() const { return current_ != NoKey; }
    void SetValue(QregValue& value) {
        std::vector<QregValue>& values = tree_.keys[current_].values;
        auto [at, added] = valueIndex_[current_].emplace(FoldedName(value.name), values.size());
        if (added) {
            values.push_back(std::move(value));
        } else {
            values[at->second].type = value.type;
            values[at->second].data = std::move(value.data);
        }
    }

  private:
    static constexpr size_t NoKey = size_t(-1);
    QregTree& tree_;
    std::unordered_map<std::string, size_t> keyIndex_;
    std::vector<std::unordered_map<std::string, size_t>> valueIndex_;
    size_t current_ = NoKey;
};

// Applies one non-empty, non-comment line after the header; false when it is malformed.
bool ParseLine(const std::string& line, const std::string& rootName, TreeReader& reader) {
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
        reader.OpenKey(path);
        return true;
    }
    if (!reader.HasKey()) return false;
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
    reader.SetValue(value);
    return true;
}

// A UTF-8 byte order mark, as some editors put at the start of every file they save.
const std::string ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool RegFileParse(const std::string& text, const std::string& rootName, QregTree& tree,
                  size_t* damagedLine) {
    tree.keys.clear();
    size_t pos =
        text.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0 ? ByteOrderMark.size() : 0;
    size_t lineNumber = 0;
    std::string line;
    bool sawHeader = false;
    TreeReader reader(tree);
    while (true) {
        const size_t first = lineNumber + 1;
        if (!NextLogicalLine(text, pos, line, lineNumber)) break;
        if (line.empty() || line[0] == ';') continue;
        bool ok = sawHeader ? ParseLine(line, rootName, reader) : line == "REGEDIT4";
        if (!ok) {
            tree.keys.clear();
            if (damagedLine != nullptr) *damagedLine = first;
            return false;
        }
        sawHeader = true;
    }
    if (!sawHeader && damagedLine != nullptr) *damagedLine = 0;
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
