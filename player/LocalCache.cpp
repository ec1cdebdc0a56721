#include "player/LocalCache.h"

#include "framework/pack/ImagePipe.h"
#include "framework/pack/ShowPicture.h"
#include "framework/runtime/Basic.h"
#include "framework/runtime/Trace.h"
#include "player/RandomPick.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Picks tried by one CacheNextPicture when records fail to read: enough to step over a bad
// record, few enough that a pack gone from under the show costs little per picture.
constexpr int MaxPickTries = 4;

struct Qcache {
    bool Loaded = false;
    QpipeFile File;
    std::vector<int64_t> Starts; // byte offset of each picture's record, in file order
    QrndPick Picks{};
    std::string Problem;
};
Qcache Cache;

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

// Opens the pack for the index; false with Cache.Problem set when it cannot be read at all.
bool OpenPack(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        Cache.Problem = Quoted(path) +
                        (errno == ENOENT ? " does not exist"
                                         : " cannot be read: " + std::string(std::strerror(errno)));
        return false;
    }
    // Only a regular file: a FIFO would block the open, a folder cannot be read as bytes.
    if (!S_ISREG(info.st_mode)) {
        Cache.Problem = Quoted(path) + " is not a regular file";
        return false;
    }
    if (!PipeOpen(Cache.File, path)) {
        Cache.Problem = Quoted(path) + " cannot be read: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Notes where every sound record starts, up to the first one the reader would refuse.
void IndexPack(const std::string& path, bool (*interrupted)()) {
    if (!OpenPack(path)) return;
    for (;;) {
        if (interrupted && interrupted()) {
            TraceLine("Pack loading interrupted at record " + std::to_string(Cache.Starts.size()));
            Cache.Starts.clear();
            return;
        }
        int64_t at = 0;
        QpipeHeader header{};
        const PipeFault fault = PipeIndexRecord(Cache.File, at, header);
        if (fault == PipeFault::None) {
            Cache.Starts.push_back(at);
            continue;
        }
        if (fault != PipeFault::PipeEnd) TraceRefused(at, fault, header);
        if (!Cache.Starts.empty()) return;
        if (fault == PipeFault::PipeEnd)
            Cache.Problem = Quoted(path) + " is empty";
        else if (fault == PipeFault::ReadError)
            Cache.Problem = Quoted(path) + " cannot be read: " + PipeFaultText(fault);
        else
            Cache.Problem = Quoted(path) + " is damaged: the record at byte " + std::to_string(at) +
                            " is refused: " + PipeFaultText(fault);
        return;
    }
}

// Reads the picture of the record at Starts[index] into `picture` (cleared, no buffer).
bool ReadPicture(size_t index, Qimage& picture) {
    int64_t at = Cache.Starts[index];
    QpipeHeader header{};
    PipeFault fault = PipeFault::ReadError;
    if (PipeSeek(Cache.File, at)) fault = PipeReadRecord(Cache.File, picture, at, header);
    if (fault == PipeFault::None) return true;
    TraceRefused(at, fault, header);
    return false;
}

} // namespace

bool CacheLoad(const std::string& path, bool (*interrupted)()) {
    CacheFree();
    Cache.Loaded = true;
    Cache.Problem.clear();
    IndexPack(path, interrupted);
    RndPickInit(Cache.Picks, CacheCount());
    TraceLine("ImgCount=" + std::to_string(CacheCount()));
    return CacheCount() > 0;
}

const std::string& CacheProblem() {
    return Cache.Problem;
}

void CacheFree() {
    if (!Cache.Loaded) return;
    PipeClose(Cache.File);
    // Give the index's memory back, not just its elements.
    std::vector<int64_t>().swap(Cache.Starts);
    Cache.Loaded = false;
    RndPickClear(Cache.Picks);
}

void CacheRestorePicks(const std::string& state) {
    RndPickSetState(Cache.Picks, state);
}

void CacheGetPicks(std::string& state) {
    state = RndPickGetState(Cache.Picks);
}

void CacheSetSeed(uint32_t seed) {
    RndPickSetSeed(Cache.Picks, seed);
}

bool CacheNextPicture(Qimage& picture) {
    for (int tries = 0; tries < MaxPickTries; ++tries) {
        const int32_t index = RndPickNext(Cache.Picks);
        if (index == NoValue) return false;
        QownedImage loaded;
        if (!ReadPicture(size_t(index), loaded.img)) continue;
        ImgToShow(loaded.img);
        ImgCopy(loaded.img, picture);
        return true;
    }
    return false;
}

int32_t CacheCount() {
    return int32_t(Cache.Starts.size());
}
