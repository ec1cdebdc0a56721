#include "player/PackIndex.h"

#include "framework/pack/ShowPicture.h"
#include "framework/runtime/Trace.h"
#include "framework/runtime/TrackedResources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Picks tried by one CacheNextPicture when records fail to read: enough to step over a bad
// record, few enough that a pack gone from under the show costs little per picture.
constexpr int MaxPickTries = 4;

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// "Pack record at byte 24 refused: <reason>", with the record's declared picture once its
// header was read.
void TraceRefused(int64_t at, PipeFault fault, const QpipeHeader& header) {
    std::string line =
        "Pack record at byte " + std::to_string(at) + " refused: " + PipeFaultText(fault);
    if (header.headerSize == PipeHeaderSize)
        line += " (" + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " x " + std::to_string(header.bitsPerPixel) + " bits, " +
                std::to_string(header.dataSize) + " bytes of pixels)";
    TraceLine(line);
}

// Opens the pack for the index; false with cache.Problem set when it cannot be read at all.
bool OpenPack(QpackIndex& cache, const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        cache.Problem = Quoted(path) +
                        (errno == ENOENT ? " does not exist"
                                         : " cannot be read: " + std::string(std::strerror(errno)));
        return false;
    }
    // Only a regular file: a FIFO would block the open, a folder cannot be read as bytes.
    if (!S_ISREG(info.st_mode)) {
        cache.Problem = Quoted(path) + " is not a regular file";
        return false;
    }
    if (!PipeOpen(cache.File, path)) {
        cache.Problem = Quoted(path) + " cannot be read: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Notes where every sound record starts, up to the first one the reader would refuse.
void IndexPack(QpackIndex& cache, const std::string& path, const std::function<bool()>& stop) {
    if (!OpenPack(cache, path)) return;
    for (;;) {
        if (stop && stop()) {
            TraceLine("Pack loading interrupted at record " + std::to_string(cache.Starts.size()));
            cache.Starts.clear();
            return;
        }
        int64_t at = 0;
        QpipeHeader header{};
        const PipeFault fault = PipeIndexRecord(cache.File, at, header);
        if (fault == PipeFault::None) {
            cache.Starts.push_back(at);
            continue;
        }
        if (fault != PipeFault::PipeEnd) TraceRefused(at, fault, header);
        if (!cache.Starts.empty()) return;
        if (fault == PipeFault::PipeEnd)
            cache.Problem = Quoted(path) + " is empty";
        else if (fault == PipeFault::ReadError)
            cache.Problem = Quoted(path) + " cannot be read: " + PipeFaultText(fault);
        else
            cache.Problem = Quoted(path) + " is damaged: the record at byte " + std::to_string(at) +
                            " is refused: " + PipeFaultText(fault);
        return;
    }
}

// Reads the picture of the record at Starts[index] into `picture` (cleared, no buffer).
bool ReadPicture(QpackIndex& cache, size_t index, Qimage& picture) {
    int64_t at = cache.Starts[index];
    QpipeHeader header{};
    PipeFault fault = PipeFault::ReadError;
    if (PipeSeek(cache.File, at)) fault = PipeReadRecord(cache.File, picture, at, header);
    if (fault == PipeFault::None) return true;
    TraceRefused(at, fault, header);
    return false;
}

} // namespace

bool CacheLoad(QpackIndex& cache, Qrandom& random, const std::string& path,
               const std::function<bool()>& stop) {
    CacheFree(cache);
    cache.Loaded = true;
    cache.Problem.clear();
    IndexPack(cache, path, stop);
    RndPickInit(cache.Picks, CacheCount(cache), random);
    TraceLine("ImgCount=" + std::to_string(CacheCount(cache)));
    return CacheCount(cache) > 0;
}

void CacheFree(QpackIndex& cache) {
    if (!cache.Loaded) return;
    PipeClose(cache.File);
    // Give the index's memory back, not just its elements.
    std::vector<int64_t>().swap(cache.Starts);
    cache.Loaded = false;
    RndPickClear(cache.Picks);
}

void CacheRestorePicks(QpackIndex& cache, Qrandom& random, const std::string& state) {
    RndPickSetState(cache.Picks, state, random);
}

void CacheGetPicks(const QpackIndex& cache, std::string& state) {
    state = RndPickGetState(cache.Picks);
}

void CacheSetSeed(QpackIndex& cache, uint32_t seed) {
    RndPickSetSeed(cache.Picks, seed);
}

bool CacheNextPicture(QpackIndex& cache, Qrandom& random, Qimage& picture) {
    for (int tries = 0; tries < MaxPickTries; ++tries) {
        const int32_t index = CachePick(cache, random);
        if (index == NoValue) return false;
        if (CacheReadPicture(cache, index, picture)) return true;
    }
    return false;
}

int32_t CachePick(QpackIndex& cache, Qrandom& random) {
    return RndPickNext(cache.Picks, random);
}

bool CacheReadPicture(QpackIndex& cache, int32_t index, Qimage& picture) {
    if (index < 0 || index >= CacheCount(cache)) return false;
    QownedImage loaded;
    if (!ReadPicture(cache, size_t(index), loaded.img)) return false;
    ImgToShow(loaded.img);
    ImgCopy(loaded.img, picture);
    return true;
}

int32_t CacheCount(const QpackIndex& cache) {
    return int32_t(cache.Starts.size());
}
