// PhotoWalk: the files under a folder, one at a time, for the show's photo folder.
//
// The walk is recursive and follows symbolic links, but enters each folder once (by device and
// inode), so a link loop ends. It holds one open folder per level and the identities of the
// folders seen, never the list of files, so a folder of any size is walked in bounded memory;
// levels deeper than PhotoWalkMaxDepth are not entered. Entries that cannot be pictures (FIFOs,
// sockets, devices, empty files, folders that cannot be read, broken links) come out with the
// reason they are skipped; nothing is opened but folders, so a FIFO cannot block the walk.
// Nothing in /proc, /sys or /dev is entered or taken, directly, through a link, or where those
// file systems are mounted elsewhere: /proc alone leads to every process's folders.
//
//   PhotoWalk walk("/home/me/Pictures");
//   PhotoEntry entry;
//   while (walk.Next(entry)) { if (entry.problem.empty()) convert(entry.path); }
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

constexpr size_t PhotoWalkMaxDepth = 32; // folder levels below the top

struct PhotoEntry {
    std::string path;
    int64_t bytes = 0;
    int64_t modifiedNs = 0; // nanoseconds since the epoch
    std::string problem;    // why it is skipped; empty for a file to convert
};

class PhotoWalk {
  public:
    explicit PhotoWalk(const std::string& folder);
    ~PhotoWalk();
    PhotoWalk(const PhotoWalk&) = delete;
    PhotoWalk& operator=(const PhotoWalk&) = delete;

    // The next entry; false when the walk is over.
    bool Next(PhotoEntry& entry);

  private:
    struct Level {
        DIR* dir;
        std::string path;
    };
    // Enters the folder at `path` or gives the problem; true when `entry` was filled.
    bool Enter(const std::string& path, const struct stat& info, PhotoEntry& entry);
    // True when `path` in `folder` (`info` followed links; `link`: it may be one itself) is in
    // /proc, /sys or /dev, or leads there.
    bool InSystem(const std::string& path, const std::string& folder, const struct stat& info,
                  bool link) const;

    std::string top_;
    bool started_ = false;
    std::vector<Level> levels_;
    std::set<std::pair<dev_t, ino_t>> seen_; // folders entered
    std::set<dev_t> systemDevices_;          // of /proc, /sys and /dev, where mounted apart
};
