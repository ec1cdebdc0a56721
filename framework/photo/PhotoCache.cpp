/*
 * Turns one converted picture into one small file and back, and keeps the folder of such files
 * under a byte limit. Load and Store derive the file name from the key. Load runs the record
 * checks in file order before it reads any pixels, and Store builds the file under a temporary
 * name before renaming it into place. File reading and writing go on without lock_; the lock
 * covers bytes_, the running count, and the removals that change it. The count stays negative
 * until the first Store or Bytes call scans the folder, and each later scan replaces it.
 */
#include "framework/photo/PhotoCache.h"

#include "framework/image/ImgBasic.h"
#include "framework/pack/PackFile.h"
#include "framework/runtime/CacheTrim.h"
#include "platform/FilePaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char EntrySuffix[] = ".dat";
constexpr size_t KeyDigits = 16;
// Changed whenever the conversion changes, so that old entries are no longer found.
constexpr uint64_t RecipeVersion = 2;
constexpr int32_t ThumbBytes = PhotoThumbWidth * PhotoThumbHeight;
// The lengths of sound entries: two records, each with its header, the picture of 1 x 1 to
// PhotoMaxSide x PhotoMaxSide pixels.
constexpr int64_t SmallestEntry = 2 * PipeHeaderSize + 1 + ThumbBytes;
constexpr int64_t LargestEntry =
    2 * PipeHeaderSize + int64_t(PhotoMaxSide) * PhotoMaxSide + ThumbBytes;
// A temporary file older than this was left by a show that ended while writing it: seconds.
constexpr time_t StaleSeconds = 600;

// FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^64. The hash so
// far is passed in, so calls chain over several fields and their order matters.
uint64_t Fnv(uint64_t hash, const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

// Makes `record` an 8-bit grey record over a buffer the caller owns, for the pack writer only:
// the record is never freed, so the buffer stays the caller's.
void GreyRecord(Qimage& record, const uint8_t* pixels, int32_t width, int32_t height) {
    ImgClear(record);
    record.data = const_cast<uint8_t*>(pixels);
    record.size = width * height;
    record.width = width;
    record.height = height;
    record.bytesPerPixel = 1;
    record.bitsPerPixel = 8;
    ImgGreyPalette(record.palette);
}

// A sound 8-bit grey record of at most PhotoMaxSide a side; its size into width x height.
bool IsGreyRecord(QpackFile& file, int32_t& width, int32_t& height, int64_t& pixelsAt) {
    // PipeIndexRecord moves through the file, so successive calls check successive records. The
    // side limits are tested before width * height is formed: at most 7680 * 7680 = 58,982,400,
    // which fits an int32_t. An empty palette is required because pixelsAt is taken to lie
    // directly behind the header.
    int64_t at = 0;
    QpipeHeader header{};
    if (PipeIndexRecord(file, at, header) != PipeFault::None) return false;
    pixelsAt = at + PipeHeaderSize;
    width = header.width;
    height = header.height;
    return width > 0 && height > 0 && width <= PhotoMaxSide && height <= PhotoMaxSide &&
           header.bitsPerPixel == 8 && header.paletteSize == 0 && header.dataSize == width * height;
}

bool IsThumbnailRecord(QpackFile& file, int64_t& pixelsAt) {
    int32_t width = 0, height = 0;
    return IsGreyRecord(file, width, height, pixelsAt) && width == PhotoThumbWidth &&
           height == PhotoThumbHeight;
}

bool ReadAt(QpackFile& file, int64_t offset, void* into, size_t bytes) {
    return PipeSeek(file, offset) && std::fread(into, 1, bytes, file.handle) == bytes;
}

// The length and suffix are tested first, so the first character that is no lowercase hex digit
// must be the dot at position 16. "000000000000002a.dat" passes; the same name with "2A" does not.
bool IsEntryName(const std::string& name) {
    return name.size() == KeyDigits + std::strlen(EntrySuffix) &&
           name.compare(KeyDigits, std::string::npos, EntrySuffix) == 0 &&
           name.find_first_not_of("0123456789abcdef") == KeyDigits;
}

bool IsTempName(const std::string& name) {
    return name.size() > 4 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Makes `folder` and the folders above it that are missing ($XDG_CACHE_HOME itself may be), for
// this user alone.
bool MakeFolders(const std::string& folder) {
    // Starts at 1 to skip the root slash: "/home/u/.cache" makes "/home", "/home/u", then the
    // whole path once find returns npos. EEXIST is accepted, so folders already there, or made
    // meanwhile by another show, do not stop it.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

} // namespace

std::string PhotoCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, so the cache does not depend on the working directory.
    if (cache && cache[0] == '/') return std::string(cache) + "/vorlatic-effect";
    const std::string home = UserHomeFolder();
    if (!home.empty() && home[0] == '/') return TrimDirSlash(home) + "/.cache/vorlatic-effect";
    return "";
}

uint64_t PhotoCacheKey(const std::string& path, int64_t bytes, int64_t modifiedNs,
                       const PhotoFrame& frame, const PhotoSteps& steps) {
    char real[PATH_MAX];
    // When the path cannot be resolved, the name as given is hashed instead.
    const std::string name = realpath(path.c_str(), real) ? std::string(real) : path;
    uint64_t hash = 0xcbf29ce484222325ull;
    // The closing zero byte is hashed too, marking where the name ends and the numbers begin.
    hash = Fnv(hash, name.data(), name.size() + 1);
    hash = Fnv(hash, &bytes, sizeof bytes);
    hash = Fnv(hash, &modifiedNs, sizeof modifiedNs);
    const int32_t size[] = {frame.width, frame.height};
    hash = Fnv(hash, size, sizeof size);
    // Only what alters the stored pixels belongs here. steps.dedupe is left out, so switching it
    // finds the same entries.
    const uint8_t recipe[] = {uint8_t(RecipeVersion), steps.stretch, steps.smooth, frame.whole};
    return Fnv(hash, recipe, sizeof recipe);
}

PhotoCache::PhotoCache(const std::string& folder, int64_t limit) : folder_(folder), limit_(limit) {}

std::string PhotoCache::EntryPath(uint64_t key) const {
    char name[KeyDigits + 1];
    // Padded with zeros to the 16 digits that IsEntryName demands; otherwise Trim would overlook
    // entries with small keys.
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key));
    return folder_ + "/" + name + EntrySuffix;
}

bool PhotoCache::Load(uint64_t key, PhotoPicture& picture, bool pixels) {
    if (folder_.empty()) return false;
    const std::string path = EntryPath(key);
    QpackFile file;
    if (!PipeOpen(file, path)) return false;
    int64_t pictureAt = 0, thumbAt = 0, end = 0;
    int32_t width = 0, height = 0;
    QpipeHeader last{};
    // The order is fixed: picture, thumbnail, then the end of the pack, so a third record makes
    // the entry unsound. Only afterwards does ReadAt seek back to the thumbnail's pixels.
    const bool sound = IsGreyRecord(file, width, height, pictureAt) &&
                       IsThumbnailRecord(file, thumbAt) &&
                       PipeIndexRecord(file, end, last) == PipeFault::PipeEnd &&
                       ReadAt(file, thumbAt, picture.thumbnail.data(), ThumbBytes);
    bool read = sound;
    if (sound) {
        picture.width = width;
        picture.height = height;
    }
    if (sound && pixels) {
        const size_t bytes = size_t(width) * size_t(height);
        picture.grey.resize(bytes);
        read = ReadAt(file, pictureAt, picture.grey.data(), bytes);
    }
    PipeClose(file);
    if (!sound) {
        std::lock_guard<std::mutex> hold(lock_);
        Forget(path);
        return false;
    }
    // A null time means now. Trim hands the modification time to RemoveLeastUsed, so loading just
    // the thumbnail does not renew an entry.
    if (read && pixels) utimensat(AT_FDCWD, path.c_str(), nullptr, 0); // used now
    return read;
}

bool PhotoCache::Store(uint64_t key, const PhotoPicture& picture, std::string& reason) {
    if (folder_.empty()) {
        reason = "no cache folder (neither XDG_CACHE_HOME nor a home folder is known)";
        return false;
    }
    if (picture.width <= 0 || picture.height <= 0 || picture.width > PhotoMaxSide ||
        picture.height > PhotoMaxSide ||
        picture.grey.size() != size_t(picture.width) * size_t(picture.height)) {
        reason = "not a show picture";
        return false;
    }
    if (!MakeFolders(folder_)) {
        reason = "cannot make the cache folder: " + std::string(std::strerror(errno));
        return false;
    }
    const std::string path = EntryPath(key);
    // Process and thread ids keep simultaneous writers of one key apart. Key 0x2a gives
    // ".000000000000002a.dat.812.815.tmp", which IsTempName matches and IsEntryName does not.
    const std::string temp = folder_ + "/." + path.substr(folder_.size() + 1) + "." +
                             std::to_string(getpid()) + "." + std::to_string(gettid()) + ".tmp";
    QpackFile file;
    bool ok = PipeCreate(file, temp);
    if (ok) {
        Qimage grey, thumbnail;
        GreyRecord(grey, picture.grey.data(), picture.width, picture.height);
        GreyRecord(thumbnail, picture.thumbnail.data(), PhotoThumbWidth, PhotoThumbHeight);
        ok = PipeWriteImage(file, grey) && PipeWriteImage(file, thumbnail);
        // PipeFinish stands first so that it runs even after a failed write; its own failure also
        // prevents the rename.
        ok = PipeFinish(file) && ok;
        ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        reason = "cannot write the cache entry: " + std::string(std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    struct stat info {};
    // The first scan already finds the file just renamed, so its size is added only when a count
    // exists.
    if (bytes_ < 0) {
        Trim(limit_);
    } else if (lstat(path.c_str(), &info) == 0) {
        bytes_ += TakenBytes(info);
        // Trims to nine tenths, so that a full folder is not scanned again at every store. With
        // 1,073,741,824 bytes as the limit, it keeps 966,367,642.
        if (bytes_ > limit_) Trim(limit_ - limit_ / 10); // room for a while
    }
    return true;
}

void PhotoCache::Remove(uint64_t key) {
    if (folder_.empty()) return;
    std::lock_guard<std::mutex> hold(lock_);
    Forget(EntryPath(key));
}

void PhotoCache::Forget(const std::string& path) {
    struct stat info {};
    // The size must be read before unlink, and is subtracted only if the file was really removed
    // and a count exists.
    if (lstat(path.c_str(), &info) == 0 && unlink(path.c_str()) == 0 && bytes_ >= 0)
        bytes_ -= TakenBytes(info);
}

int64_t PhotoCache::Bytes() {
    std::lock_guard<std::mutex> hold(lock_);
    // The first call may therefore delete entries as well as count them.
    if (bytes_ < 0) Trim(limit_);
    return bytes_;
}

// Callers hold lock_. Scanning the folder afresh also takes in what other shows have stored or
// removed since the last count.
void PhotoCache::Trim(int64_t keep) {
    std::vector<QcacheEntry> entries;
    int64_t total = 0;
    const time_t now = time(nullptr);
    if (DIR* dir = opendir(folder_.c_str())) {
        while (const dirent* item = readdir(dir)) {
            const std::string name = item->d_name;
            const bool entry = IsEntryName(name);
            if (!entry && !IsTempName(name)) continue;
            const std::string path = folder_ + "/" + name;
            struct stat info {};
            if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
            if (!entry) {
                // Younger temporary files are left alone, as another show may still be writing
                // them.
                if (S_ISREG(info.st_mode) && now - info.st_mtime > StaleSeconds)
                    unlink(path.c_str());
                continue;
            }
            // Whatever has an entry's name but not its kind or a length an entry can have (a
            // link, a FIFO, another program's file, a sparse file claiming gigabytes) goes first:
            // it is no entry, and it must not push the real ones out.
            if (!S_ISREG(info.st_mode) || info.st_size < SmallestEntry ||
                info.st_size > LargestEntry) {
                unlink(path.c_str());
                continue;
            }
            entries.push_back({path, TakenBytes(info), info.st_mtim});
            total += TakenBytes(info);
        }
        closedir(dir);
    }
    bytes_ = RemoveLeastUsed(entries, total, keep);
}
