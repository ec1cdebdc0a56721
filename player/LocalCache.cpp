#include "player/LocalCache.h"

#include "framework/pack/ImagePipe.h"
#include "framework/pack/ShowPicture.h"
#include "framework/runtime/Basic.h"
#include "framework/runtime/Trace.h"
#include "player/RandomPick.h"

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// Pictures live in records of their own: the tracked memory remembers each buffer's owner
// variable, so a record must never move once it holds pixels.
struct Qcache {
    bool Loaded = false;
    std::vector<std::unique_ptr<Qimage>> Pictures;
    QrndPick Picks{};
};
Qcache Cache;

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void ReadPack(const std::string& path) {
    QpipeFile file;
    if (!FileExists(path) || !PipeOpen(file, path)) return;
    for (;;) {
        auto picture = std::make_unique<Qimage>();
        ImgClear(*picture);
        if (!PipeReadImage(file, *picture)) {
            ImgFree(*picture);
            break;
        }
        // In the list before the conversions, so that a failing one still leaves the picture
        // to CacheFree.
        Qimage& added = *Cache.Pictures.emplace_back(std::move(picture));
        ImgToShow(added);
    }
    PipeClose(file);
}

} // namespace

bool CacheLoad(const std::string& path) {
    CacheFree();
    Cache.Loaded = true;
    ReadPack(path);
    RndPickInit(Cache.Picks, CacheCount());
    TraceLine("ImgCount=" + std::to_string(CacheCount()));
    return CacheCount() > 0;
}

void CacheFree() {
    if (!Cache.Loaded) return;
    for (auto& picture : Cache.Pictures)
        ImgFree(*picture);
    Cache.Pictures.clear();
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
    int32_t index = RndPickNext(Cache.Picks);
    if (index == NoValue) return false;
    ImgCopy(*Cache.Pictures[size_t(index)], picture);
    return true;
}

int32_t CacheCount() {
    return int32_t(Cache.Pictures.size());
}
