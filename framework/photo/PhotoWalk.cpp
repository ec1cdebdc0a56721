/*
 * Walks a folder tree depth first, handing out one entry per call of Next. The open directories
 * form a stack: Next reads from the deepest one, Enter pushes a subfolder, and an exhausted one is
 * closed and popped. Whatever cannot be used is still returned, with the reason in its problem
 * text, so the walk goes on past it.
 */
#include "framework/photo/PhotoWalk.h"

#include "framework/photo/ImageFailure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// The problem is cleared first because a caller may pass the same entry again, and an old text
// would mark a good file as bad.
void Describe(const std::string& path, const struct stat& info, PhotoEntry& entry) {
    entry.path = path;
    entry.bytes = int64_t(info.st_size);
    entry.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    entry.problem.clear();
    if (!S_ISREG(info.st_mode))
        entry.problem = ImageFileKind(info.st_mode) + ", not an image file";
    else if (info.st_size == 0)
        entry.problem = "empty file";
}

} // namespace

PhotoWalk::PhotoWalk(const std::string& folder) : top_(folder) {}

PhotoWalk::~PhotoWalk() {
    for (Level& level : levels_)
        closedir(level.dir);
}

// True means that entry now holds a problem to report; false means the folder was pushed, or was
// met before and is skipped silently.
bool PhotoWalk::Enter(const std::string& path, const struct stat& info, PhotoEntry& entry) {
    // Device and inode identify a folder whatever its path, and stat follows symbolic links, so a
    // link back to a parent folder ends here instead of looping.
    if (!seen_.insert({info.st_dev, info.st_ino}).second) return false;
    if (levels_.size() > PhotoWalkMaxDepth) {
        Describe(path, info, entry);
        entry.problem = "folder nested too deep, not entered";
        return true;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        Describe(path, info, entry);
        entry.problem = std::string("folder cannot be read: ") + std::strerror(errno);
        return true;
    }
    levels_.push_back({dir, path});
    return false;
}

bool PhotoWalk::Next(PhotoEntry& entry) {
    if (!started_) {
        started_ = true;
        struct stat info {};
        if (stat(top_.c_str(), &info) != 0) {
            entry = PhotoEntry{top_, 0, 0, std::strerror(errno)};
            return true;
        }
        if (!S_ISDIR(info.st_mode)) {
            Describe(top_, info, entry);
            // Only a regular file with content reaches this with no problem set.
            if (entry.problem.empty()) entry.problem = "not a folder";
            return true;
        }
        if (Enter(top_, info, entry)) return true;
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        errno = 0;
        const dirent* item = readdir(level.dir);
        if (!item) {
            closedir(level.dir);
            levels_.pop_back();
            continue;
        }
        const std::string name = item->d_name;
        // The parent entry of the top folder would lead the walk out of it.
        if (name == "." || name == "..") continue;
        const std::string path =
            level.path.back() == '/' ? level.path + name : level.path + "/" + name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            entry = PhotoEntry{path, 0, 0, std::strerror(errno)};
            return true;
        }
        if (S_ISDIR(info.st_mode)) {
            if (Enter(path, info, entry)) return true;
            continue;
        }
        Describe(path, info, entry);
        return true;
    }
    // Once the stack is empty, later calls also return false, as started_ stays set.
    return false;
}
