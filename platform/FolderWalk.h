// FolderWalk: the files under a folder, one at a time: the one walk of the show's photo folder,
// of the quick look for a picture in a folder (PictureSource) and of vorlapack's inputs.
//
// The walk is recursive and follows symbolic links, but enters each folder once (by device and
// inode), so a link loop ends. It holds one open folder per level and the identities of the
// folders seen, never the list of files, so a folder of any size is walked in bounded memory;
// levels deeper than PhotoWalkMaxDepth are not entered. Entries that cannot be pictures (FIFOs,
// sockets, devices, empty files, folders that cannot be read, broken links) come out with the
// reason they are skipped; nothing is opened but folders, so a FIFO cannot block the walk.
// Nothing in /proc, /sys or /dev is entered or taken, directly, through a link, or where those
// file systems are mounted elsewhere: /proc alone leads to every process's folders. In
// FolderOrder::Sorted the entries of each folder come in the byte order of their names, so that
// the same tree always gives the same list (a pack built from it is the same), whatever order the
// file system keeps; that holds the names of one folder at a time.
//
//   FolderWalk walk("/home/me/Pictures");
//   FolderEntry entry;
//   while (walk.Next(entry)) { if (entry.problem.empty()) convert(entry.path); }
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

constexpr size_t FolderWalkMaxDepth = 32; // folder levels below the top

enum class FolderOrder { AsListed, Sorted };

struct FolderEntry {
    std::string path;
    int64_t bytes = 0;
    int64_t modifiedNs = 0; // nanoseconds since the epoch
    std::string problem;    // why it is skipped; empty for a file to read
    dev_t device = 0;       // the file's identity, where it could be looked at
    ino_t inode = 0;
};

// What a file that is no regular file is, in words: "a folder", "a FIFO", "a socket", "a
// device", else "not a regular file".
std::string FileKindText(unsigned mode);

class FolderWalk {
  public:
    explicit FolderWalk(const std::string& folder, FolderOrder order = FolderOrder::AsListed);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // The next entry; false when the walk is over.
    bool Next(FolderEntry& entry);

  private:
    struct Level {
        DIR* dir; // AsListed: open while its entries are read; Sorted: read into `names`
        std::vector<std::string> names;
        size_t next;
        std::string path;
    };
    // Enters the folder at `path` or gives the problem; true when `entry` was filled.
    bool Enter(const std::string& path, const struct stat& info, FolderEntry& entry);
    // The next name in `level`; false when it has none left.
    static bool NextName(Level& level, std::string& name);
    // True when `path` in `folder` (`info` followed links; `link`: it may be one itself) is in
    // /proc, /sys or /dev, or leads there.
    bool InSystem(const std::string& path, const std::string& folder, const struct stat& info,
                  bool link) const;

    std::string top_;
    FolderOrder order_;
    bool started_ = false;
    std::vector<Level> levels_;
    std::set<std::pair<dev_t, ino_t>> seen_; // folders entered
    std::set<dev_t> systemDevices_;          // of /proc, /sys and /dev, where mounted apart
};
