#include "platform/XsConfig.h"

#include "platform/Text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const XsAppDefaultsFile = "/etc/X11/app-defaults/XScreenSaver";

namespace {

// Where xscreensaver looks for hacks before $PATH.
const char* const HackFolder = "/usr/libexec/xscreensaver/";

// A resource as it stands in the file: physical lines [first, first + count), its name
// (before the first ":") and its raw value (continuations joined, escapes kept).
struct Resource {
    size_t first = 0, count = 0;
    std::string name, value;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Resources in file order. As xscreensaver reads it, a line ending in a backslash continues
// on the next line, and the backslash and the line break vanish.
std::vector<Resource> ParseResources(const std::vector<std::string>& lines) {
    std::vector<Resource> resources;
    for (size_t i = 0; i < lines.size();) {
        Resource resource;
        resource.first = i;
        std::string joined;
        while (i < lines.size()) {
            const std::string& line = lines[i++];
            const bool continued = !line.empty() && line.back() == '\\';
            joined += continued ? line.substr(0, line.size() - 1) : line;
            if (!continued) break;
        }
        resource.count = i - resource.first;
        const std::string trimmed = TrimBlanks(joined);
        const size_t colon = trimmed.find(':');
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == '!' || trimmed[0] == ';' ||
            colon == std::string::npos)
            continue;
        resource.name = TrimBlanks(trimmed.substr(0, colon));
        resource.value = TrimBlanks(trimmed.substr(colon + 1));
        resources.push_back(resource);
    }
    return resources;
}

// The last resource of that name (the one xscreensaver uses), or null.
const Resource* FindResource(const std::vector<Resource>& resources, const char* name) {
    const Resource* found = nullptr;
    for (const Resource& resource : resources)
        if (strcasecmp(resource.name.c_str(), name) == 0) found = &resource;
    return found;
}

std::string Unescape(const std::string& raw) {
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            text += raw[i];
            continue;
        }
        const char c = raw[++i];
        text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return text;
}

// The entries of a raw "programs" value, each raw and trimmed; blank ones do not count.
std::vector<std::string> SplitPrograms(const std::string& raw) {
    std::vector<std::string> entries;
    std::string current;
    auto finish = [&] {
        if (!TrimBlanks(Unescape(current)).empty()) entries.push_back(TrimBlanks(current));
        current.clear();
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            if (raw[i + 1] == 'n') {
                finish();
            } else {
                current += raw.substr(i, 2);
            }
            ++i;
        } else {
            current += raw[i];
        }
    }
    finish();
    return entries;
}

// An entry taken apart as xscreensaver does: "-", "visual:", "\"name\"", then the command.
struct Program {
    bool enabled = true;
    std::string command;
};

Program ParseProgram(const std::string& entry) {
    Program program;
    const std::string text = Unescape(entry);
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
    };
    skipSpace();
    if (at < text.size() && text[at] == '-') {
        program.enabled = false;
        ++at;
        skipSpace();
    }
    size_t word = at;
    while (word < text.size() && text[word] != ':' && text[word] != '"' && !IsBlank(text[word]))
        ++word;
    if (word < text.size() && text[word] == ':') {
        at = word + 1;
        skipSpace();
    }
    if (at < text.size() && text[at] == '"') {
        const size_t close = text.find('"', at + 1);
        at = close == std::string::npos ? text.size() : close + 1;
        skipSpace();
    }
    program.command = TrimBlanks(text.substr(at));
    return program;
}

// The file name of a command's program: its first word (a quoted one whole), after the last "/".
std::string ProgramName(const std::string& command) {
    std::string word;
    if (!command.empty() && (command[0] == '\'' || command[0] == '"')) {
        const size_t close = command.find(command[0], 1);
        word = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        size_t end = 0;
        while (end < command.size() && !IsBlank(command[end]))
            ++end;
        word = command.substr(0, end);
    }
    const size_t slash = word.rfind('/');
    return slash == std::string::npos ? word : word.substr(slash + 1);
}

// "programs" as xscreensaver writes it: one entry per line.
std::string FormatPrograms(const std::vector<std::string>& entries) {
    std::string text = "programs:\t\t\t\t\t\t\t\t      \\\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        // A disabled entry keeps its "-" in the first column, as in xscreensaver's own files.
        text += (entries[i][0] == '-' ? "" : "\t\t\t\t") + entries[i];
        text += i + 1 < entries.size() ? "\t\t\t    \\n\\\n" : "\n";
    }
    return text;
}

// Replaces the resource's lines with `replacement` (whole lines), or appends it when absent.
void PutResource(std::vector<std::string>& lines, const Resource* resource,
                 const std::string& replacement) {
    std::vector<std::string> added = SplitLines(replacement);
    if (resource == nullptr) {
        lines.insert(lines.end(), added.begin(), added.end());
        return;
    }
    lines.erase(lines.begin() + long(resource->first),
                lines.begin() + long(resource->first + resource->count));
    lines.insert(lines.begin() + long(resource->first), added.begin(), added.end());
}

// Finds the entry that runs the program of `entry` in the user's list (the system's list when
// the file has none), adding `entry` at the end when none does and enabling a disabled one.
// `index` is the entry's place. True when the lines changed.
bool PutProgram(std::vector<std::string>& lines, const std::string& defaultPrograms,
                const std::string& entry, size_t& index) {
    const std::vector<Resource> resources = ParseResources(lines);
    const Resource* programs = FindResource(resources, "programs");
    std::vector<std::string> entries =
        SplitPrograms(programs != nullptr ? programs->value : defaultPrograms);
    const std::string wanted = ProgramName(ParseProgram(entry).command);
    index = 0;
    while (index < entries.size() && ProgramName(ParseProgram(entries[index]).command) != wanted)
        ++index;
    if (index == entries.size()) {
        entries.push_back(entry);
    } else if (!ParseProgram(entries[index]).enabled) {
        std::string& found = entries[index];
        found = TrimBlanks(found.substr(found.find('-') + 1));
    } else {
        return false;
    }
    PutResource(lines, programs, FormatPrograms(entries));
    return true;
}

// Sets a one-line resource to `value` unless it already has it (compared without regard to
// case, as xscreensaver reads "mode"). True when the lines changed.
bool PutValue(std::vector<std::string>& lines, const char* name, const std::string& value) {
    const std::vector<Resource> resources = ParseResources(lines);
    const Resource* resource = FindResource(resources, name);
    if (resource != nullptr &&
        strcasecmp(TrimBlanks(Unescape(resource->value)).c_str(), value.c_str()) == 0)
        return false;
    // The value starts in column 16, as in the files xscreensaver writes.
    const std::string label = std::string(name) + ":";
    PutResource(lines, resource, label + (label.size() < 8 ? "\t\t" : "\t") + value);
    return true;
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return errno == ENOENT;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Replaces `file` with `text`: a new temporary file beside it, fsync, rename, fsync of the
// folder. `mode` is the permission of the result.
bool ReplaceFile(const std::string& file, const std::string& text, mode_t mode) {
    std::string temp = file + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

} // namespace

bool XsDaemonInstalled() {
    const char* path = getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) folder = ".";
        const std::string program = folder + "/xscreensaver";
        struct stat info {};
        if (stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(program.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::string XsUserFile() {
    const char* home = getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* account = getpwuid(getuid());
        home = account != nullptr ? account->pw_dir : "";
    }
    std::string folder = home;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + ".xscreensaver";
}

std::string XsHackEntry(const std::string& hackPath, const std::string& name) {
    for (unsigned char c : hackPath + name)
        if (c < ' ' || c == 0x7f || c == '\'') return "";
    if (name.find_first_of("\"\\") != std::string::npos) return "";
    const size_t slash = hackPath.rfind('/');
    std::string command;
    if (hackPath.substr(0, slash + 1) == HackFolder) {
        command = hackPath.substr(slash + 1);
    } else {
        // Inside the file a backslash is an escape of its own, whatever the shell makes of it.
        bool plain = true;
        for (char c : hackPath) {
            command += c == '\\' ? std::string("\\\\") : std::string(1, c);
            if (!isalnum(static_cast<unsigned char>(c)) &&
                std::string("/._+-,@%=:").find(c) == std::string::npos)
                plain = false;
        }
        if (!plain) command = "'" + command + "'";
    }
    return "\"" + name + "\"  " + command + " --root";
}

std::string XsDefaultPrograms(const std::string& appDefaults) {
    for (const Resource& resource : ParseResources(SplitLines(appDefaults))) {
        // "*programs", "XScreenSaver.programs", "XScreenSaver*programs"
        const size_t cut = resource.name.find_last_of("*.");
        const std::string name =
            cut == std::string::npos ? resource.name : resource.name.substr(cut + 1);
        if (name == "programs") return resource.value;
    }
    return "";
}

bool XsSelectProgram(std::string& text, const std::string& defaultPrograms,
                     const std::string& entry) {
    std::vector<std::string> lines = SplitLines(text);
    size_t index = 0;
    bool changed = PutProgram(lines, defaultPrograms, entry, index);
    // Each step reads the lines afresh: the step before may have moved them.
    changed = PutValue(lines, "mode", "one") | changed;
    changed = PutValue(lines, "selected", std::to_string(index)) | changed;
    if (!changed) return false;
    text.clear();
    for (const std::string& line : lines)
        text += line + "\n";
    return true;
}

bool XsInstallProgram(const std::string& userFile, const std::string& appDefaultsFile,
                      const std::string& entry) {
    std::string target = userFile;
    struct stat info {};
    if (lstat(userFile.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(userFile.c_str(), resolved) == nullptr) return false;
        target = resolved;
    }
    mode_t mode = 0644;
    if (stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;
    std::string text, defaults;
    if (!ReadWhole(target, text) || !ReadWhole(appDefaultsFile, defaults)) return false;
    if (!XsSelectProgram(text, XsDefaultPrograms(defaults), entry)) return true;
    return ReplaceFile(target, text, mode);
}
