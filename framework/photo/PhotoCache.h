// PhotoCache: converted photos kept on disk, so that the next start of the show is instant.
//
// One file per picture in the cache folder ($XDG_CACHE_HOME/vorlatic-effect, by default
// ~/.cache/vorlatic-effect), named by a 64-bit key of the photo's real path, its size, its
// modification time, the frame it was converted for (output size, whole or covering) and the
// flow steps it went through: a photo that changes gets a new key, and its old entry ages out;
// the same photo shown on screens of two sizes has an entry for each, within the one limit. An
// entry is a small pack of two records, written with the pack writer: the show picture (the
// frame's size, 8-bit grey) and its thumbnail (PhotoThumbnail).
// Nothing in an entry is trusted: it is read through the pack reader's checks and must hold
// exactly those two records; anything else (damaged, cut short, another program's file) is
// removed and the caller converts the photo again.
//
// Entries are written to a temporary file and renamed, so several shows (one per monitor) may
// share the folder. The folder keeps below a size limit: the entries least recently used go
// first (reading a picture's pixels marks its entry as used). The size counted is the disk space
// the files really take, and files named like entries that are not (a sparse file claiming
// gigabytes, a FIFO, a link) are removed before any real entry.
//
// Safe to use from several threads at once.
//
//   PhotoCache cache(PhotoCacheFolder(), PhotoCacheDefaultLimit);
//   const uint64_t key = PhotoCacheKey(path, size, modified, frame, steps);
//   if (!cache.Load(key, picture, true) && PhotoConvert(path, frame, steps, picture, reason))
//       cache.Store(key, picture, reason);
#pragma once

#include "framework/photo/PhotoConvert.h"

#include <cstdint>
#include <mutex>
#include <string>

// Bytes: about 510 pictures at 1920 x 1080, 127 at 3840 x 2160, 3,400 at 640 x 480.
constexpr int64_t PhotoCacheDefaultLimit = int64_t(1) << 30;

// $XDG_CACHE_HOME/vorlatic-effect, else ~/.cache/vorlatic-effect ($HOME, or the account's home
// folder when $HOME is unset or empty); empty when no home folder is known.
std::string PhotoCacheFolder();

// The key of a photo: `path` is resolved to its real path first, so that the same file reached
// by another name (a relative path, a link) has the same entry. `modifiedNs`: nanoseconds since
// the epoch.
uint64_t PhotoCacheKey(const std::string& path, int64_t bytes, int64_t modifiedNs,
                       const PhotoFrame& frame, const PhotoSteps& steps);

class PhotoCache {
  public:
    // The folder (and any missing folder above it) is made when the first entry is stored.
    // `limit`: bytes.
    PhotoCache(const std::string& folder, int64_t limit);

    // Reads the entry of `key`: its size and thumbnail, and its pixels too when `pixels` is set.
    // False when there is none or it is not sound (then it is removed).
    bool Load(uint64_t key, PhotoPicture& picture, bool pixels);

    // Writes the entry of `key`, then removes the oldest entries while the folder holds more
    // than the limit. False with the reason when it cannot be written.
    bool Store(uint64_t key, const PhotoPicture& picture, std::string& reason);

    // Removes the entry of `key`, if there is one.
    void Remove(uint64_t key);

    // The bytes of disk that the entries take, as last counted.
    int64_t Bytes();

  private:
    std::string EntryPath(uint64_t key) const;
    // Removes the file at `path` and its bytes from the count; `lock_` held.
    void Forget(const std::string& path);
    // Counts the entries, removing the oldest while there are more bytes than `keep`.
    void Trim(int64_t keep);

    const std::string folder_;
    const int64_t limit_;
    std::mutex lock_;
    int64_t bytes_ = -1; // not counted yet
};
