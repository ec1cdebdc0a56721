// Photo folder benchmark: how soon the show gets its first picture from a folder of 10,000
// photos, and the memory it holds meanwhile, against a pack read in the same run.
//
// The folder is made here: the 12 JPEGs of mate-backgrounds' nature folder (1280 x 1024 to
// 2560 x 1920; scripts/install-deps.sh --bench) linked under 10,000 names in 100 subfolders.
// The photos are converted at the output's size (1920 x 1080 unless given), covering it.
// Each measurement runs in a child process of its own, which asks for picture 0 once a
// millisecond as the show asks once a frame:
//   - pack (the baseline): the 12 photos built into a pack with vorlapack's build; the first
//     picture read from it;
//   - cold: an empty cache; the first picture converted, then `seconds` of pictures asked for
//     one after another as fast as they come (photos converted per second; the folder converts
//     only what the show asks for);
//   - warm: the first photos of the folder's list already in the cache, as a start after one
//     that showed them finds them (every one of 10,000 would take 20 GB of disk at 1920 x 1080);
//     the first picture, then the walk through all 10,000 with every picture listed.
// The near-duplicate step is off, so that every copy is listed as a picture of its own. Each
// line gives the peak resident memory of its child, and the cold one the time the folder took
// to stop in the middle of its conversions. It also prints how many photos of this size the
// cache's default limit holds, from the disk space its entries really take. Targets: cold first
// picture within 1 s at 1920 x 1080 (2 s at 3840 x 2160), warm within 0.3 s, peak resident
// memory below 128 MB, at least 500 photos of 1920 x 1080 in the cache.
//   build/bench/bench/bench_photo [photos, default 10000] [seconds of cold conversion, 20]
//                                 [output WxH, default 1920x1080]
#include "bench/BenchChild.h"
#include "bench/BenchPhotos.h"
#include "framework/pack/PackFile.h"
#include "framework/pack/ShowPicture.h"
#include "framework/photo/PhotoFolder.h"
#include "framework/runtime/Lifecycle.h"
#include "tools/PackBuild.h"

#include <glob.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Figures a child sends back through a pipe, and its peak resident memory.
struct Result {
    double first = 0;      // seconds to the first picture
    double after = 0;      // seconds to the end of the second phase
    double count = 0;      // pictures listed at that end
    double stop = 0;       // seconds the folder took to let go of its threads
    double entryBytes = 0; // disk space of one cache entry
    long peakKb = 0;
};

// Asks for picture 0 once a millisecond until the folder gives it.
double FirstPicture(PhotoFolder& photos, Clock::time_point start) {
    QownedImage picture;
    for (;;) {
        if (photos.Count() > 0 && photos.TryTake(0, picture.img) == PhotoTake::Ready)
            return Since(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The photos of the folder's list that the warm start finds in the cache.
constexpr size_t WarmEntries = 32;

PhotoFolderOptions Options(const std::string& work, const PhotoFrame& frame) {
    PhotoFolderOptions options;
    options.folder = work + "/photos";
    options.cacheFolder = work + "/cache";
    options.frame = frame;
    options.cacheLimit = int64_t(8) << 30; // all of them
    options.steps.dedupe = false;
    return options;
}

void Print(const char* name, const Result& result, double baseline, const char* after) {
    std::printf("%-6s first picture %8.1f ms (%6.1fx the pack's)   %s   peak RSS %6.1f MB\n", name,
                result.first * 1000, result.first / baseline, after, result.peakKb / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20;
    PhotoFrame frame{1920, 1080, false};
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &frame.width, &frame.height) != 2) return 2;
    BenchPhotos set;
    if (!MakeBenchPhotos(count, "bench-photo", set)) return 1;
    const std::string& work = set.work;
    const std::vector<std::string>& sources = set.sources;
    std::printf("%d photos (links to %zu MATE photos) shown at %d x %d, cache in %s\n", count,
                sources.size(), frame.width, frame.height, work.c_str());

    const Result pack = InChild<Result>([&](Result& result) {
        PackBuildOptions quiet;
        quiet.quiet = true;
        if (PackBuild(work + "/pack.dat", sources, quiet, stderr) != 0) std::exit(1);
        RuntimeStart(RuntimeOrder::ErrorsFirst);
        const auto start = Clock::now();
        QpackFile file;
        QownedImage picture;
        if (!PipeOpen(file, work + "/pack.dat") || !PipeReadImage(file, picture.img)) std::exit(1);
        ImgToShow(picture.img);
        result.first = Since(start);
        PipeClose(file);
    });

    const Result cold = InChild<Result>([&](Result& result) {
        RuntimeStart(RuntimeOrder::ErrorsFirst);
        const auto start = Clock::now();
        auto folder = std::make_unique<PhotoFolder>(Options(work, frame));
        result.first = FirstPicture(*folder, start);
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        QownedImage picture;
        size_t next = 1;
        while (Clock::now() < end && next < folder->Count()) {
            if (folder->TryTake(next, picture.img) == PhotoTake::Ready) ++next;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        result.count = double(next);
        result.after = Since(start);
        const auto stopping = Clock::now();
        folder.reset(); // most likely in the middle of a decode
        result.stop = Since(stopping);
    });

    // The first photos of the folder's list in a cache of their own, each converted from its
    // source; the names are links, photo-N to source N mod 12.
    std::filesystem::remove_all(work + "/cache");
    const Result filled = InChild<Result>([&](Result& result) {
        RuntimeStart(RuntimeOrder::ErrorsFirst);
        const PhotoFolderOptions options = Options(work, frame);
        std::vector<std::string> names;
        {
            PhotoFolder folder(options);
            while (!folder.FirstWalkDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (size_t i = 0; i < std::min(WarmEntries, folder.Count()); ++i)
                names.push_back(folder.Name(i));
        }
        PhotoCache cache(options.cacheFolder, options.cacheLimit);
        std::vector<PhotoPicture> converted(sources.size());
        std::vector<bool> done(sources.size());
        std::string reason;
        for (const std::string& name : names) {
            const std::string file = std::filesystem::path(name).filename();
            const size_t source = size_t(std::atoi(file.c_str() + 6)) % sources.size();
            if (!done[source] && !PhotoConvert(sources[source], options.frame, options.steps,
                                               converted[source], reason))
                std::exit(1);
            done[source] = true;
            struct stat info {};
            stat(name.c_str(), &info);
            const uint64_t key =
                PhotoCacheKey(name, info.st_size,
                              int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                              options.frame, options.steps);
            if (!cache.Store(key, converted[source], reason)) std::exit(1);
        }
        result.entryBytes = double(cache.Bytes()) / double(names.size());
    });

    const Result warm = InChild<Result>([&](Result& result) {
        RuntimeStart(RuntimeOrder::ErrorsFirst);
        const auto start = Clock::now();
        PhotoFolder folder(Options(work, frame));
        result.first = FirstPicture(folder, start);
        while (!folder.FirstWalkDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        result.count = double(folder.Count());
        result.after = Since(start);
    });

    std::printf("%-6s first picture %8.1f ms                            peak RSS %6.1f MB\n",
                "pack", pack.first * 1000, pack.peakKb / 1024.0);
    char text[128];
    std::snprintf(text, sizeof text, "%5.0f converted in %4.0f s (%5.1f/s)", cold.count, cold.after,
                  cold.count / cold.after);
    Print("cold", cold, pack.first, text);
    std::printf("cold   stopped in %.1f ms while converting\n", cold.stop * 1000);
    std::snprintf(text, sizeof text, "%5.0f listed in %4.1f s            ", warm.count, warm.after);
    Print("warm", warm, pack.first, text);
    std::printf("cache  %.2f MB a photo: %.0f photos in the default limit of %.0f MiB\n",
                filled.entryBytes / 1e6, double(PhotoCacheDefaultLimit) / filled.entryBytes,
                double(PhotoCacheDefaultLimit) / (1 << 20));
    const double coldDue = double(frame.width) * frame.height > 1920.0 * 1080 ? 2 : 1;
    std::printf("targets: cold %s (%.0f s), warm %s (0.3 s), memory %s (128 MB)\n",
                cold.first <= coldDue ? "met" : "MISSED", coldDue,
                warm.first <= 0.3 ? "met" : "MISSED",
                double(frame.width) * frame.height > 3840.0 * 2160 ? "not set at this size"
                : std::max(cold.peakKb, warm.peakKb) < 128 * 1024  ? "met"
                                                                   : "MISSED");
    std::filesystem::remove_all(work);
    return 0;
}
