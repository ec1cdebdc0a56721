/*
 * Walks a folder tree one entry per call, with an explicit stack of open levels instead of
 * recursion. Next takes a name from the deepest level, looks at what it leads to, and either
 * reports it or has Enter push it as a new level; a level that runs out is popped. Files that
 * cannot be used and folders that are not entered come back as entries with a problem text, so one
 * bad item does not end the walk. System folders are kept out by device, by path and by file
 * system type.
 */
#include "platform/FolderWalk.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char* SystemFolders[] = {"/proc", "/sys", "/dev"};
constexpr char SystemProblem[] = "in a system folder (/proc, /sys or /dev), not entered";

// True when `path` (absolute, without "." or ".." parts) is a system folder or lies below one.
bool InSystemFolder(const std::string& path) {
    for (const char* top : SystemFolders) {
        const size_t length = std::strlen(top);
        // The character after the prefix decides: "/proc/1" matches, "/process" does not.
        if (path.compare(0, length, top) == 0 && (path.size() == length || path[length] == '/'))
            return true;
    }
    return false;
}

// Where the symbolic link `path` in `folder` points, made absolute; empty when it is no link.
std::string LinkTarget(const std::string& folder, const std::string& path) {
    std::error_code error;
    // Follows one link only. A relative target is resolved against the folder, so "../../proc/1"
    // in "/home/a" gives "/proc/1"; an absolute target replaces the folder.
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return "";
    return (std::filesystem::path(folder) / target).lexically_normal().string();
}

// The process and device file systems, wherever they are mounted.
bool OnSystemFileSystem(const std::string& folder) {
    struct statfs info {};
    return statfs(folder.c_str(), &info) == 0 &&
           (info.f_type == PROC_SUPER_MAGIC || info.f_type == SYSFS_MAGIC ||
            info.f_type == DEVPTS_SUPER_MAGIC);
}

void Describe(const std::string& path, const struct stat& info, FolderEntry& entry) {
    entry.path = path;
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    entry.bytes = int64_t(info.st_size);
    entry.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    // The caller may pass the same entry again, so an earlier problem must not linger.
    entry.problem.clear();
    if (!S_ISREG(info.st_mode))
        entry.problem = FileKindText(info.st_mode) + ", not an image file";
    else if (info.st_size == 0)
        entry.problem = "empty file";
}

} // namespace

std::string FileKindText(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

FolderWalk::FolderWalk(const std::string& folder, FolderOrder order) : top_(folder), order_(order) {
    struct stat root {};
    if (stat("/", &root) != 0) return;
    for (const char* top : SystemFolders) {
        struct stat info {};
        // Where /dev is a plain directory on the root file system, it shares the root's device
        // number; recording that would shut out everything else there.
        if (stat(top, &info) == 0 && info.st_dev != root.st_dev) systemDevices_.insert(info.st_dev);
    }
}

// /proc holds links to every process's folders (cwd, root), /sys and /dev hold no pictures but
// files that must not be read: none is entered, directly or through a link.
bool FolderWalk::InSystem(const std::string& path, const std::string& folder,
                          const struct stat& info, bool link) const {
    // The cheap set lookup goes first; reading the link and statfs cost a system call each.
    if (systemDevices_.count(info.st_dev) != 0) return true;
    if (InSystemFolder(path) || (link && InSystemFolder(LinkTarget(folder, path)))) return true;
    return S_ISDIR(info.st_mode) && OnSystemFileSystem(path);
}

// Only an unsorted walk dropped before its end still has directories open here.
FolderWalk::~FolderWalk() {
    for (Level& level : levels_)
        if (level.dir) closedir(level.dir);
}

// Returns true when entry holds something to report, false when the folder was entered or had been
// seen before. Device and inode identify a folder, so one reached again through a link is skipped
// and link cycles end.
bool FolderWalk::Enter(const std::string& path, const struct stat& info, FolderEntry& entry) {
    if (!seen_.insert({info.st_dev, info.st_ino}).second) return false;
    if (levels_.size() > FolderWalkMaxDepth) {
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
    levels_.push_back({dir, {}, 0, path});
    if (order_ == FolderOrder::Sorted) {
        // NextName reads from the directory while dir is set and from names once it is null, so
        // this one loop fills the list. Closing early means a sorted walk holds no descriptor per
        // level, and clearing dir prevents a second close.
        Level& level = levels_.back();
        std::string name;
        while (NextName(level, name))
            level.names.push_back(name);
        closedir(dir);
        level.dir = nullptr;
        std::sort(level.names.begin(), level.names.end());
    }
    return false;
}

bool FolderWalk::NextName(Level& level, std::string& name) {
    if (!level.dir) {
        if (level.next >= level.names.size()) return false;
        name = level.names[level.next++];
        return true;
    }
    while (const dirent* item = readdir(level.dir)) {
        name = item->d_name;
        if (name != "." && name != "..") return true;
    }
    return false;
}

// Returns true with entry filled, false at the end. If the top folder itself fails, that is
// reported once and the next call finds no levels.
bool FolderWalk::Next(FolderEntry& entry) {
    if (!started_) {
        started_ = true;
        struct stat info {};
        if (stat(top_.c_str(), &info) != 0) {
            entry = FolderEntry{top_, 0, 0, std::strerror(errno)};
            return true;
        }
        if (!S_ISDIR(info.st_mode)) {
            Describe(top_, info, entry);
            // An empty file or a FIFO keeps the more exact text from Describe.
            if (entry.problem.empty()) entry.problem = "not a folder";
            return true;
        }
        char real[PATH_MAX];
        // The top may be relative or lead through links, so it is resolved before its path is
        // compared.
        if (InSystem(realpath(top_.c_str(), real) ? real : top_, "/", info, false)) {
            Describe(top_, info, entry);
            entry.problem = SystemProblem;
            return true;
        }
        if (Enter(top_, info, entry)) return true;
    }
    std::string name;
    while (!levels_.empty()) {
        // Taken afresh each round, because Enter may have pushed a level.
        Level& level = levels_.back();
        if (!NextName(level, name)) {
            if (level.dir) closedir(level.dir);
            levels_.pop_back();
            continue;
        }
        // Avoids a doubled slash when the walk starts at "/" or "pics/".
        const std::string path =
            level.path.back() == '/' ? level.path + name : level.path + "/" + name;
        struct stat info {};
        // stat follows links, so a linked file is described by its target and a broken link is
        // reported as an error.
        if (stat(path.c_str(), &info) != 0) {
            entry = FolderEntry{path, 0, 0, std::strerror(errno)};
            return true;
        }
        // Any entry may be a link (a sorted walk kept only the names): the look costs one call.
        if (InSystem(path, level.path, info, true)) {
            Describe(path, info, entry);
            entry.problem = SystemProblem;
            return true;
        }
        if (S_ISDIR(info.st_mode)) {
            if (Enter(path, info, entry)) return true;
            continue;
        }
        Describe(path, info, entry);
        return true;
    }
    return false;
}
