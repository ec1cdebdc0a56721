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
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(path[i]) != LowerAscii(prefix[i])) return false;
    return true;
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
    for (size_t i = pos + 1; i < text.size();) {
        const size_t stop = text.find_first_of("\"\\", i);
        if (stop == std::string::npos) return false;
        out.append(text, i, stop - i);
        if (text[stop] == '"') {
            pos = stop + 1;
            return true;
        }
        if (stop + 1 >= text.size() || (text[stop + 1] != '\\' && text[stop + 1] != '"'))
            return false;
        out += text[stop + 1];
        i = stop + 2;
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

// FNV-1a over the ASCII-case-folded bytes: names that compare equal hash equally.
size_t FoldedHash(const std::string& name) {
    uint64_t hash = 14695981039346656037u;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(LowerAscii(c));
        hash *= 1099511628211u;
    }
    return size_t(hash);
}

// An index of the names of a growing list, by open addressing over their positions: no copy
// of a name is kept, so indexing costs no allocation per name.
class NameIndex {
  public:
    // The position of `name` in a list of `count` entries whose name at position p is
    // nameOf(p); `count` when it is not there yet, which indexes it as that new position.
    template <class NameOf>
    size_t FindOrAdd(const std::string& name, size_t count, const NameOf& nameOf) {
        if ((count + 1) * 2 > slots_.size()) Rebuild(count, nameOf);
        const size_t mask = slots_.size() - 1;
        for (size_t i = FoldedHash(name) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == Empty) return slots_[i] = count;
            if (RegNameEqual(nameOf(slots_[i]), name)) return slots_[i];
        }
    }

  private:
    static constexpr size_t Empty = size_t(-1);

    // At most half the slots in use keeps the probe sequences short.
    template <class NameOf> void Rebuild(size_t count, const NameOf& nameOf) {
        size_t size = 16;
        while (size < (count + 1) * 2)
            size *= 2;
        slots_.assign(size, Empty);
        for (size_t p = 0; p < count; ++p) {
            size_t i = FoldedHash(nameOf(p)) & (size - 1);
            while (slots_[i] != Empty)
                i = (i + 1) & (size - 1);
            slots_[i] = p;
        }
    }

    std::vector<size_t> slots_;
};

// The tree being read, its key and value names indexed, so that a file of n keys and values
// reads in time proportional to n.
class TreeReader {
  public:
    explicit TreeReader(QregTree& tree) : tree_(tree) {}

    void OpenKey(const std::string& path) {
        std::vector<QregKey>& keys = tree_.keys;
        current_ = keyIndex_.FindOrAdd(
            path, keys.size(), [&](size_t p) -> const std::string& { return keys[p].path; });
        if (current_ == keys.size()) keys.push_back(QregKey{path, {}});
    }
    bool HasKey() const { return current_ != NoKey; }
    void SetValue(QregValue& value) {
        std::vector<QregValue>& values = tree_.keys[current_].values;
        size_t at = 0;
        // Keys hold a few values each: a look along them costs less than an index of its own.
        if (values.size() < WideKey) {
            while (at < values.size() && !RegNameEqual(values[at].name, value.name))
                ++at;
        } else {
            at = wideKeys_[current_].FindOrAdd(
                value.name, values.size(),
                [&](size_t p) -> const std::string& { return values[p].name; });
        }
        if (at == values.size()) {
            values.push_back(std::move(value));
        } else {
            values[at].type = value.type;
            values[at].data = std::move(value.data);
        }
    }

  private:
    static constexpr size_t NoKey = size_t(-1);
    static constexpr size_t WideKey = 16;
    QregTree& tree_;
    NameIndex keyIndex_;
    std::unordered_map<size_t, NameIndex> wideKeys_; // by key position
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
