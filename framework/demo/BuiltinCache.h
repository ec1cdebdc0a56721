// BuiltinCache: built-in pictures kept on disk at the sizes they were drawn at, so that the
// next start of the show has them at once.
//
// One file per picture and size in the folder given (the show gives a folder of its picture
// cache's own), named after the picture, the size and the version of the drawing:
// "plasma-1920x1080.v1.dat". An entry is a pack of one 8-bit record without a palette (the pack
// tools read it), which must have the size its name says; anything else by that name is removed
// and the picture drawn again. Entries are written to a temporary file and renamed, so several
// shows (one per monitor) may share the folder. The folder keeps below its limit: the entries
// least recently used (reading one renews its time) go first, whatever their size.
//
// Safe to use from several threads at once.
//
//   BuiltinCache cache(folder, BuiltinCacheDefaultLimit);
//   if (!cache.Load(index, width, height, pixels)) { ...draw...; cache.Store(index, width, height,
//   pixels, why); }
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Bytes: every built-in picture at 3840 x 2160 and at 1920 x 1080 together, with room to spare.
constexpr int64_t BuiltinCacheDefaultLimit = int64_t(256) << 20;

class BuiltinCache {
  public:
    // The folder (and any missing folder above it) is made when the first entry is stored; an
    // empty folder keeps nothing.
    BuiltinCache(std::string folder, int64_t limit);

    // Whether a file by the entry's name is there (it is checked only when loaded).
    bool Has(int index, int32_t width, int32_t height) const;
    // The picture's width x height bytes. False when there is no sound entry (an unsound one is
    // removed).
    bool Load(int index, int32_t width, int32_t height, std::vector<uint8_t>& pixels);
    // Keeps the picture, then removes the oldest entries while the folder holds more than the
    // limit. False with the reason when it cannot be written.
    bool Store(int index, int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
               std::string& reason);

  private:
    std::string EntryPath(int index, int32_t width, int32_t height) const;
    void Trim();

    const std::string folder_;
    const int64_t limit_;
    std::mutex lock_; // one trim at a time
};
