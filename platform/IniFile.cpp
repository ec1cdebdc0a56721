// IniFile: read the file into lines, change or add one, write it back atomically.
#include "platform/IniFile.h"

#include "platform/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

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
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::string();
    return TrimBlanks(text.substr(1, text.size() - 2));
}

bool IsKeyLine(const std::string& line, const std::string& key) {
    const size_t equals = line.find('=');
    return equals != std::string::npos && SameName(TrimBlanks(line.substr(0, equals)), key);
}

bool ReadLines(const std::string& file, std::vector<std::string>& lines, std::string& ending) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return errno == ENOENT;
    std::stringstream content;
    content << in.rdbuf();
    if (in.bad()) return false;
    const std::string text = content.str();
    if (text.find("\r\n") != std::string::npos) ending = "\r\n";
    std::string line;
    std::istringstream split(text);
    while (std::getline(split, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool WriteAtomically(const std::string& file, const std::string& text) {
    const std::string temp = file + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == text.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
    std::vector<std::string> lines;
    std::string ending = "\n";
    if (!ReadLines(file, lines, ending)) return false;
    const std::string entry = key + "=" + value;
    bool inSection = false;
    size_t insertAt = std::string::npos; // after the section's last non-blank line
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (!SectionOf(lines[i]).empty()) {
            inSection = SameName(SectionOf(lines[i]), section);
            if (inSection) insertAt = i + 1;
        } else if (inSection && IsKeyLine(lines[i], key)) {
            lines[i] = entry;
            done = true;
        } else if (inSection && !TrimBlanks(lines[i]).empty()) {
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
    for (const std::string& line : lines)
        text += line + ending;
    return WriteAtomically(file, text);
}
