#include "framework/runtime/CacheTrim.h"

#include <unistd.h>

#include <algorithm>

int64_t TakenBytes(const struct stat& info) {
    return int64_t(info.st_blocks) * 512;
}

int64_t RemoveLeastUsed(std::vector<QcacheEntry>& entries, int64_t total, int64_t keep) {
    if (total <= keep) return total;
    std::sort(entries.begin(), entries.end(), [](const QcacheEntry& a, const QcacheEntry& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec
                                              : a.used.tv_nsec < b.used.tv_nsec;
    });
    for (const QcacheEntry& entry : entries) {
        if (total <= keep) break;
        if (unlink(entry.path.c_str()) == 0) total -= entry.bytes;
    }
    return total;
}
