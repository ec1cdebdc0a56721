// IniFile: read the file into lines, change or add one, write it back atomically.
#include "platform/IniFile.h"

#include "platform/Text.h"
#include "platform/TextFile.h"

#include <sstream>
#include <vector>

namespace {

// Folds only ASCII a to z, so the result does not depend on the locale; every other byte must
// match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The section name of a "[name]" line; empty for any other line.
std::string SectionOf(const std::string& line) {
    const std::string text = TrimBlanks(line);
    // A bare "[]" also gives an empty name, so WithEntry treats it as an ordinary line and the
    // current section goes on.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::string();
    return TrimBlanks(text.substr(1, text.size() - 2));
}

// The name ends at the first '=', so a value may hold more of them; ";key=1" has the name ";key"
// and does not match "key".
bool IsKeyLine(const std::string& line, const std::string& key) {
    const size_t equals = line.find('=');
    return equals != std::string::npos && SameName(TrimBlanks(line.substr(0, equals)), key);
}

// The file's lines without their endings.
void SplitLines(const std::string& text, std::vector<std::string>& lines) {
    std::string line;
    std::istringstream split(text);
    while (std::getline(split, line)) {
        // getline removes only the '\n'; a '\r' left here would be doubled when WithEntry adds its
        // ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
}

// The file's text with the key set in the section.
std::string WithEntry(const std::string& old, const std::string& section, const std::string& key,
                      const std::string& value) {
    std::vector<std::string> lines;
    SplitLines(old, lines);
    // A file written with carriage returns keeps them.
    const char* const ending = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string entry = key + "=" + value;
    bool inSection = false;
    size_t insertAt = std::string::npos; // after the section's last non-blank line
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (!SectionOf(lines[i]).empty()) {
            inSection = SameName(SectionOf(lines[i]), section);
            // Covers a section with no entries yet; if the section appears twice, a new key goes
            // into the last one.
            if (inSection) insertAt = i + 1;
        } else if (inSection && IsKeyLine(lines[i], key)) {
            lines[i] = entry;
            done = true;
        } else if (inSection && !TrimBlanks(lines[i]).empty()) {
            // For "[A]", "x=1", "", "[B]" this leaves 2, so a new key in A lands before the blank
            // line.
            insertAt = i + 1;
        }
    }
    if (!done && insertAt != std::string::npos) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    } else if (!done) {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    std::string text;
    // Every line gets the one chosen ending, so mixed endings become uniform and an unterminated
    // last line gains one.
    for (const std::string& line : lines)
        text += line + ending;
    return text;
}

} // namespace

bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
    std::string why;
    // Held from the read to the replace, so that another writer taking this lock cannot have its
    // entry overwritten by older text.
    const int lockFd = TextFileLock(file + ".lock", why);
    if (lockFd < 0) return false;
    std::string target;
    std::string text;
    bool ok =
        TextFileTarget(file, target, why) && TextFileRead(target, text, why) != TextRead::Refused;
    if (ok) ok = TextFileReplace(target, WithEntry(text, section, key, value), why);
    TextFileUnlock(lockFd);
    return ok;
}
