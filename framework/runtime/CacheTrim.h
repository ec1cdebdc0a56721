// CacheTrim: the trim that keeps a cache folder below its limit, shared by the caches of the
// photos and of the built-in pictures.
//
// The caller lists its sound entries with the space each takes (TakenBytes: a sparse file is
// counted by the blocks it holds, not the length it claims) and the time each was last used;
// RemoveLeastUsed then removes the entries least recently used first until the rest fit. What
// is no entry (a damaged one, a link, a stale temporary file) the caller removes as it lists.
//
//   std::vector<QcacheEntry> entries; int64_t total = 0;
//   ...for each entry: entries.push_back({path, TakenBytes(info), info.st_mtim}); total += ...;
//   total = RemoveLeastUsed(entries, total, limit);
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct QcacheEntry {
    std::string path;
    int64_t bytes; // the space it takes on the disk
    timespec used; // when it was last used (its modification time)
};

// The disk space a file really takes: a sparse file claims more than it holds.
int64_t TakenBytes(const struct stat& info);

// Removes entries, least recently used first, while `total` (the bytes of all of them) is above
// `keep`; the bytes left. An entry that cannot be removed still counts. Reorders `entries`.
int64_t RemoveLeastUsed(std::vector<QcacheEntry>& entries, int64_t total, int64_t keep);
