#include "platform/XsConfig.h"

#include "platform/FilePaths.h"
#include "platform/Text.h"
#include "platform/TextFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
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

// The lines of a text, each with the CR of a CR LF end still on it, so that lines nobody
// changes are written back exactly as they were.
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

std::string WithoutCR(const std::string& line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// What new lines end with, before their line feed: a CR where the file's lines end in CR LF.
std::string LineEndOf(const std::vector<std::string>& lines) {
    return !lines.empty() && !lines[0].empty() && lines[0].back() == '\r' ? "\r" : "";
}

// The lines of a file's text for editing: a last line without its line end gets the end the
// others have once the lines are joined again.
std::vector<std::string> ReadLines(const std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        lines.back() += LineEndOf(lines);
    return lines;
}

// Resources in file order. As xscreensaver reads it, a line ending in a backslash continues
// on the next line, and the backslash and the line break vanish; a CR before the line feed is
// part of the line break.
std::vector<Resource> ParseResources(const std::vector<std::string>& lines) {
    std::vector<Resource> resources;
    for (size_t i = 0; i < lines.size();) {
        Resource resource;
        resource.first = i;
        std::string joined;
        while (i < lines.size()) {
            const std::string line = WithoutCR(lines[i++]);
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
    return FileNameOf(word);
}

// "programs" as xscreensaver writes it: one entry per line.
std::string FormatPrograms(const std::vector<std::string>& entries) {
    if (entries.empty()) return "programs:\n";
    std::string text = "programs:\t\t\t\t\t\t\t\t      \\\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        // A disabled entry keeps its "-" in the first column, as in xscreensaver's own files.
        text += (entries[i][0] == '-' ? "" : "\t\t\t\t") + entries[i];
        text += i + 1 < entries.size() ? "\t\t\t    \\n\\\n" : "\n";
    }
    return text;
}

// Replaces the resource's lines with `replacement` (whole lines, given with LF ends), or appends
// it when absent. The new lines end as the file's lines do.
void PutResource(std::vector<std::string>& lines, const Resource* resource,
                 const std::string& replacement) {
    std::vector<std::string> added = SplitLines(replacement);
    const std::string lineEnd = LineEndOf(lines);
    for (std::string& line : added)
        line += lineEnd;
    if (resource == nullptr) {
        lines.insert(lines.end(), added.begin(), added.end());
        return;
    }
    lines.erase(lines.begin() + long(resource->first),
                lines.begin() + long(resource->first + resource->count));
    lines.insert(lines.begin() + long(resource->first), added.begin(), added.end());
}

void RemoveResource(std::vector<std::string>& lines, const Resource& resource) {
    lines.erase(lines.begin() + long(resource.first),
                lines.begin() + long(resource.first + resource.count));
}

// The place of the entry that runs the same program as `entry`; entries.size() when none does.
size_t FindProgram(const std::vector<std::string>& entries, const std::string& entry) {
    const std::string wanted = ProgramName(ParseProgram(entry).command);
    size_t index = 0;
    while (index < entries.size() && ProgramName(ParseProgram(entries[index]).command) != wanted)
        ++index;
    return index;
}

// Finds the entry that runs the program of `entry` in the user's list (the system's list when
// the file has none), adding `entry` at the end when none does and enabling a disabled one.
// `done` gets the entry's place and how it stood. True when the lines changed.
bool PutProgram(std::vector<std::string>& lines, const std::string& defaultPrograms,
                const std::string& entry, XsSelection& done) {
    const std::vector<Resource> resources = ParseResources(lines);
    const Resource* programs = FindResource(resources, "programs");
    std::vector<std::string> entries =
        SplitPrograms(programs != nullptr ? programs->value : defaultPrograms);
    done.index = FindProgram(entries, entry);
    if (done.index == entries.size()) {
        entries.push_back(entry);
        done.entry = XsEntryBefore::Absent;
    } else if (!ParseProgram(entries[done.index]).enabled) {
        std::string& found = entries[done.index];
        found = TrimBlanks(found.substr(found.find('-') + 1));
        done.entry = XsEntryBefore::Disabled;
    } else {
        done.entry = XsEntryBefore::Listed;
        return false;
    }
    PutResource(lines, programs, FormatPrograms(entries));
    return true;
}

// The value of a one-line resource as it stands (escapes kept); none when it is absent.
std::optional<std::string> ValueOf(const std::vector<std::string>& lines, const char* name) {
    const std::vector<Resource> resources = ParseResources(lines);
    const Resource* resource = FindResource(resources, name);
    return resource != nullptr ? std::optional<std::string>(resource->value) : std::nullopt;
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

// What a file that is no regular file is, for a message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Reads a settings file whole; a missing file reads as empty. Anything but a regular file of at
// most XsMaxFileBytes is refused without reading it: a FIFO would block, a device never ends.
// `mode` gets the file's permissions.
bool ReadSettingsFile(const std::string& path, std::string& text, mode_t& mode,
                      std::string& error) {
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (fstat(fd, &info) != 0) {
        error = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = Quoted(path) + " is " + KindOf(info.st_mode) + ", not a settings file";
    } else {
        mode = info.st_mode & 07777;
        char buffer[65536];
        ok = true;
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
                ok = false;
            }
            if (n <= 0) break;
            text.append(buffer, size_t(n));
            if (text.size() > XsMaxFileBytes) {
                error = Quoted(path) + " is larger than " + std::to_string(XsMaxFileBytes >> 20) +
                        " MiB, too large for a settings file";
                ok = false;
                break;
            }
        }
    }
    close(fd);
    return ok;
}

// Replaces `file` with `text`: a new temporary file beside it, fsync, rename, fsync of the
// folder. `mode` is the permission of the result.
bool ReplaceFile(const std::string& file, const std::string& text, mode_t mode) {
    std::string temp = file + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok =
        fchmod(fd, mode) == 0 && TextFileWriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    TextFileSyncFolder(file);
    return true;
}

// Reads the user file (through a symbolic link), lets `edit` change its text and writes it
// back when `edit` says it changed, keeping its permissions.
bool EditUserFile(const std::string& userFile, const std::function<bool(std::string&)>& edit,
                  std::string& error) {
    std::string target = userFile;
    struct stat info {};
    if (lstat(userFile.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(userFile.c_str(), resolved) == nullptr) {
            error = "cannot follow the link " + Quoted(userFile) + ": " + std::strerror(errno);
            return false;
        }
        target = resolved;
    }
    mode_t mode = 0644;
    std::string text;
    if (!ReadSettingsFile(target, text, mode, error)) return false;
    if (!edit(text)) return true;
    if (ReplaceFile(target, text, mode)) return true;
    error = "cannot write " + Quoted(target) + ": " + std::strerror(errno);
    return false;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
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
    std::string folder = UserHomeFolder();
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

XsSelection XsSelectProgram(std::string& text, const std::string& defaultPrograms,
                            const std::string& entry) {
    std::vector<std::string> lines = ReadLines(text);
    XsSelection done;
    done.mode = ValueOf(lines, "mode");
    done.selected = ValueOf(lines, "selected");
    done.changed = PutProgram(lines, defaultPrograms, entry, done);
    // Each step reads the lines afresh: the step before may have moved them.
    done.changed = PutValue(lines, "mode", "one") | done.changed;
    done.changed = PutValue(lines, "selected", std::to_string(done.index)) | done.changed;
    if (done.changed) text = JoinLines(lines);
    return done;
}

XsUndo XsUnselectProgram(std::string& text, const std::string& entry, const XsSelection& before) {
    XsUndo done;
    std::vector<std::string> lines = ReadLines(text);
    const std::vector<Resource> resources = ParseResources(lines);
    const Resource* programs = FindResource(resources, "programs");
    if (programs == nullptr) return done;
    std::vector<std::string> entries = SplitPrograms(programs->value);
    const size_t index = FindProgram(entries, entry);
    if (index == entries.size()) return done;
    const std::optional<std::string> mode = ValueOf(lines, "mode");
    const long selected =
        std::strtol(ValueOf(lines, "selected").value_or("-1").c_str(), nullptr, 10);
    const bool stillOurs = mode && strcasecmp(TrimBlanks(Unescape(*mode)).c_str(), "one") == 0 &&
                           selected == long(index);
    if (before.entry == XsEntryBefore::Absent) {
        entries.erase(entries.begin() + long(index));
        done.removed = true;
    } else if (before.entry == XsEntryBefore::Disabled && ParseProgram(entries[index]).enabled) {
        entries[index] = "- " + entries[index];
        done.disabled = true;
    }
    if (done.removed || done.disabled) PutResource(lines, programs, FormatPrograms(entries));
    if (stillOurs) {
        for (const auto& [name, value] :
             {std::pair{"mode", before.mode}, {"selected", before.selected}}) {
            const std::vector<Resource> now = ParseResources(lines);
            const Resource* resource = FindResource(now, name);
            if (value) {
                PutValue(lines, name, *value);
            } else if (resource != nullptr) {
                RemoveResource(lines, *resource);
            }
        }
        done.restored = true;
    } else if (done.removed && selected > long(index)) {
        // The user's own choice moved up by one place with the entry gone.
        PutValue(lines, "selected", std::to_string(selected - 1));
    }
    const std::string result = JoinLines(lines);
    done.changed = result != text;
    text = result;
    return done;
}

bool XsInstallProgram(const std::string& userFile, const std::string& appDefaultsFile,
                      const std::string& entry, XsSelection& done, std::string& error) {
    std::string defaults;
    mode_t ignored = 0;
    if (!ReadSettingsFile(appDefaultsFile, defaults, ignored, error)) return false;
    return EditUserFile(
        userFile,
        [&](std::string& text) {
            done = XsSelectProgram(text, XsDefaultPrograms(defaults), entry);
            return done.changed;
        },
        error);
}

bool XsUninstallProgram(const std::string& userFile, const std::string& entry,
                        const XsSelection& before, XsUndo& done, std::string& error) {
    return EditUserFile(
        userFile,
        [&](std::string& text) {
            done = XsUnselectProgram(text, entry, before);
            return done.changed;
        },
        error);
}

std::optional<std::string> XsImageFolder(const std::string& userText) {
    const std::vector<Resource> resources = ParseResources(SplitLines(userText));
    const Resource* choose = FindResource(resources, "chooseRandomImages");
    if (choose == nullptr) return std::nullopt;
    const char* on = choose->value.c_str();
    if (strcasecmp(on, "true") != 0 && strcasecmp(on, "yes") != 0 && strcasecmp(on, "on") != 0)
        return std::nullopt;
    const Resource* folder = FindResource(resources, "imageDirectory");
    if (folder == nullptr || folder->value.empty()) return std::nullopt;
    return folder->value;
}

bool XsReadUserFile(const std::string& userFile, std::string& text, std::string& error) {
    mode_t ignored = 0;
    return ReadSettingsFile(userFile, text, ignored, error);
}
