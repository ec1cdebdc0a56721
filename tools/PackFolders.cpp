#include "tools/PackFolders.h"

#include "framework/photo/ImageFailure.h"
#include "tools/PackMessages.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

struct Walk {
    std::vector<PackInput>& inputs;
    std::set<FileId> exclude;
    std::set<FileId> folders; // walked already
};

std::string Join(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

void WalkFolder(Walk& walk, const std::string& folder, const struct stat& info);

void Visit(Walk& walk, const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        walk.inputs.push_back({path, std::strerror(errno)});
        return;
    }
    if (walk.exclude.count({info.st_dev, info.st_ino})) return;
    if (S_ISDIR(info.st_mode))
        WalkFolder(walk, path, info);
    else
        walk.inputs.push_back({path, S_ISREG(info.st_mode)
                                         ? ""
                                         : ImageFileKind(info.st_mode) + ", not an image file"});
}

void WalkFolder(Walk& walk, const std::string& folder, const struct stat& info) {
    if (!walk.folders.insert({info.st_dev, info.st_ino}).second) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        walk.inputs.push_back(
            {folder, std::string("folder cannot be read: ") + std::strerror(errno)});
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        Visit(walk, Join(folder, name));
}

} // namespace

bool PackCollect(const std::vector<std::string>& paths, const std::vector<std::string>& exclude,
                 std::vector<PackInput>& inputs, std::string& message) {
    Walk walk{inputs, {}, {}};
    for (const std::string& file : exclude) {
        struct stat excluded {};
        if (stat(file.c_str(), &excluded) == 0)
            walk.exclude.insert({excluded.st_dev, excluded.st_ino});
    }
    for (const std::string& path : paths) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            message = "cannot read " + PackQuote(path) + ": " + std::strerror(errno);
            return false;
        }
        Visit(walk, path);
    }
    return true;
}
