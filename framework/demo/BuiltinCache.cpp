// BuiltinCache: entries through the pack writer and the pack reader's header checks.
#include "framework/demo/BuiltinCache.h"

#include "framework/demo/DemoPictures.h"
#include "framework/image/ImgBasic.h"
#include "framework/pack/PackFile.h"
#include "framework/runtime/CacheTrim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// Changes whenever the drawing gives other pixels, so that no entry of an older drawing is used.
constexpr const char* EntrySuffix = ".v1.dat";
// The name ends in ".tmp" and not in ".dat", so Trim never counts a half-written file as an entry.
constexpr const char* TempSuffix = ".tmp";
constexpr time_t StaleSeconds = 600; // a temporary file that old was left by a crash

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An 8-bit record of `pixels`, which it points into without owning them.
void GreyRecord(Qimage& record, const uint8_t* pixels, int32_t width, int32_t height) {
    // The record borrows the caller's pixels: they must outlive it, and it must not be given to
    // ImgFree. The const_cast is there only because Qimage's data pointer is not const.
    ImgClear(record);
    ImgSetGeometry(record, width, height, 8);
    record.data = const_cast<uint8_t*>(pixels);
    record.size = width * height;
    ImgGreyPalette(record.palette);
}

} // namespace

BuiltinCache::BuiltinCache(std::string folder, int64_t limit)
    : folder_(std::move(folder)), limit_(limit) {}

std::string BuiltinCache::EntryPath(int index, int32_t width, int32_t height) const {
    return folder_ + "/" + DemoPictureName(index) + "-" + std::to_string(width) + "x" +
           std::to_string(height) + EntrySuffix;
}

// DrawAhead skips a picture on this answer alone, so a damaged entry stays in place until Load
// meets it and removes it.
bool BuiltinCache::Has(int index, int32_t width, int32_t height) const {
    return !folder_.empty() && access(EntryPath(index, width, height).c_str(), F_OK) == 0;
}

bool BuiltinCache::Load(int index, int32_t width, int32_t height, std::vector<uint8_t>& pixels) {
    if (folder_.empty()) return false;
    const std::string path = EntryPath(index, width, height);
    struct stat info {};
    // lstat looks at the name itself and does not follow a link. The type is tested before
    // PipeOpen because opening a FIFO could block the thread.
    if (lstat(path.c_str(), &info) != 0) return false;
    QpackFile file;
    if (!S_ISREG(info.st_mode) || !PipeOpen(file, path)) {
        unlink(path.c_str()); // a link, a FIFO: no entry
        return false;
    }
    const int32_t bytes = width * height;
    int64_t at = 0, end = 0;
    QpipeHeader header{}, last{};
    // The header must match the size asked for before any memory is taken: 640 x 480 needs a
    // dataSize of 307200. The second PipeIndexRecord must then report PipeEnd, so a file with
    // anything behind its one record is refused.
    bool sound = PipeIndexRecord(file, at, header) == PipeFault::None && header.width == width &&
                 header.height == height && header.bitsPerPixel == 8 && header.paletteSize == 0 &&
                 header.dataSize == bytes && PipeIndexRecord(file, end, last) == PipeFault::PipeEnd;
    if (sound) {
        pixels.resize(size_t(bytes));
        // A short read makes the entry unsound too. `pixels` is then already resized and perhaps
        // partly filled, so callers must not use it after false.
        sound = PipeSeek(file, at + PipeHeaderSize) &&
                std::fread(pixels.data(), 1, size_t(bytes), file.handle) == size_t(bytes);
    }
    PipeClose(file);
    if (!sound) {
        unlink(path.c_str());
        return false;
    }
    // Null times set the modification time to now. Trim orders by that time, so without this call
    // the entries written first would go first, however often they are read.
    utimensat(AT_FDCWD, path.c_str(), nullptr, 0); // used now
    return true;
}

bool BuiltinCache::Store(int index, int32_t width, int32_t height,
                         const std::vector<uint8_t>& pixels, std::string& reason) {
    if (folder_.empty()) {
        reason = "no cache folder";
        return false;
    }
    std::error_code error;
    // An error here is not looked at: without the folder PipeCreate cannot succeed, and the
    // failure is reported below.
    std::filesystem::create_directories(folder_, error);
    const std::string path = EntryPath(index, width, height);
    // Process and thread id keep writers of the same entry apart. The file lies in the same folder
    // as the entry, so the rename replaces the entry in one step.
    const std::string temp =
        path + "." + std::to_string(getpid()) + "." + std::to_string(gettid()) + TempSuffix;
    QpackFile file;
    // The size is tested first because GreyRecord claims width x height bytes; with a shorter
    // vector the writer would read past its end.
    bool ok = pixels.size() == size_t(width) * size_t(height) && PipeCreate(file, temp);
    if (ok) {
        Qimage record;
        GreyRecord(record, pixels.data(), width, height);
        ok = PipeWriteImage(file, record);
        // PipeFinish stands before `ok` so that it runs even after a failed write. The rename
        // comes last, so readers find only finished files under the entry's name.
        ok = PipeFinish(file) && ok;
        ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        reason = "cannot write the cache entry " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    Trim();
    return true;
}

void BuiltinCache::Trim() {
    // This holds off only the threads sharing this object; another process may trim the same
    // folder meanwhile.
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<QcacheEntry> entries;
    int64_t total = 0;
    const time_t now = time(nullptr);
    DIR* dir = opendir(folder_.c_str());
    if (dir == nullptr) return;
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name, path = folder_ + "/" + name;
        struct stat info {};
        // A file can vanish between readdir and lstat when another show renames or removes it;
        // that is no error.
        if (lstat(path.c_str(), &info) != 0) continue;
        if (EndsWith(name, TempSuffix) && S_ISREG(info.st_mode) &&
            now - info.st_mtime > StaleSeconds) {
            unlink(path.c_str());
        } else if (EndsWith(name, ".dat")) {
            // Entries of an older drawing count too, and go first in time.
            if (!S_ISREG(info.st_mode)) {
                unlink(path.c_str()); // a link or a FIFO is no entry
                continue;
            }
            entries.push_back({path, TakenBytes(info), info.st_mtim});
            total += TakenBytes(info);
        }
    }
    closedir(dir);
    RemoveLeastUsed(entries, total, limit_);
}
