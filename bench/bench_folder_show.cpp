// Folder show benchmark: the show's own units (sequencer, palette step, picture supply) playing a
// folder of 10,000 photos on an in-memory output, against the same show playing a pack of the
// same photos in the same run.
//
// The folder is made here: the 12 JPEGs of mate-backgrounds' nature folder (scripts/install-deps.sh
// --bench) linked under 10,000 names in 100 subfolders; the pack is those 12 built by vorlapack's
// build. Each run is a child process of its own (its peak resident memory is the child's), with
// its own XDG_CACHE_HOME. At each output size (640 x 480, 1920 x 1080, 3840 x 2160, 7680 x 4320;
// the photos converted at that size) a run starts the clock, opens the screen on a
// MemoryPresenter of the output size, starts the pictures and then runs the show loop (sequencer
// step, palette step, the folder's notes, a 17 ms sleep):
//   - first picture: from the start to the end of the first frame whose sequencer step has
//     presented rows of the first picture;
//   - spread: the frame intervals (start to start, the sleep included) of the `frames` frames
//     after that; the 95th percentile against the median. In the cold run the converter works in
//     the background all that time;
//   - drawn: the pack show while the built-in pictures are drawn at the output's size in the
//     background (BuiltinPictures, asked for its first picture at the start), for its spread;
//   - warm runs (at 640 x 480, where a cache of every name fits the disk) go on until the
//     folder's first walk is done (every photo found), so that their peak memory holds the
//     whole list.
// The near-duplicate step is off, so that every copy counts as a photo of its own. Targets: first
// picture within 1 s cold (2 s above 1920 x 1080) and 0.3 s warm, peak resident memory below
// 128 MB up to 3840 x 2160, folder spread within 10 % of the pack's.
//
// The "cpu" mode measures what the show costs the machine over its first minutes: a cold start
// (an empty cache of the default size limit), then a warm one finding the cache as the cold one
// left it, each playing for `seconds` at 640 x 480; the CPU time of the whole process (every
// thread) per 30 s, as a share of one core, with the pictures shown in each slice. The pack show
// is the baseline.
//   build/bench/bench/bench_folder_show [photos, default 10000] [frames, default 400]
//   build/bench/bench/bench_folder_show cpu [photos, default 10000] [seconds, default 600]
#include "bench/BenchChild.h"
#include "bench/BenchPhotos.h"
#include "framework/demo/BuiltinPictures.h"
#include "framework/pack/ShowPicture.h"
#include "framework/photo/PhotoCache.h"
#include "framework/photo/PhotoFolder.h"
#include "framework/runtime/Lifecycle.h"
#include "player/FolderPictures.h"
#include "player/MemoryPresenter.h"
#include "player/PlayerState.h"
#include "player/ShowScreen.h"
#include "tools/PackBuild.h"

#include <glob.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the presenter's calls, so that the loop sees when a step has shown rows.
class CountingPresenter : public MemoryPresenter {
  public:
    using MemoryPresenter::MemoryPresenter;
    void Present(int32_t top, int32_t rows) override {
        MemoryPresenter::Present(top, rows);
        ++presents;
    }
    int64_t presents = 0;
};

// Figures a child sends back through a pipe, and its peak resident memory.
struct Result {
    double first = -1; // seconds to the first rows of the first picture; -1: never
    double median = 0; // frame interval, seconds
    double p95 = 0;
    double found = 0; // photos listed at the end
    long peakKb = 0;
};

// CPU time per slice of the cpu mode, and the pictures started in it.
constexpr int32_t CpuSliceSeconds = 30;
constexpr int32_t MaxCpuSlices = 120;
struct CpuResult {
    double first = -1;
    int32_t slices = 0;
    double cpu[MaxCpuSlices] = {}; // seconds of CPU in the slice
    int32_t pictures[MaxCpuSlices] = {};
    double found = 0;
    long peakKb = 0;
};

PhotoFolderOptions FolderOptions(const std::string& work, int32_t width, int32_t height) {
    PhotoFolderOptions options;
    options.folder = work + "/photos";
    options.frame = {width, height, false};
    options.cacheLimit = int64_t(8) << 30; // all of them
    options.steps.dedupe = false;
    return options;
}

struct RunPlan {
    std::string cacheHome;
    int32_t width, height;
    bool folder;
    int32_t frames;
    bool untilWalkDone;
    bool drawBuiltin = false; // the built-in pictures drawn in the background meanwhile
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Starts a show on `output` as the player does, with the photos of `folder` or, when null, the
// pack; in the calling (child) process.
void StartShow(Qplayer& show, const std::string& work, std::unique_ptr<Qpresenter> output,
               const PhotoFolderOptions* folder) {
    show.FrameDelay = 17;
    show.FirstPicture = true;
    show.Screen.Output = std::move(output);
    SeqInit(show);
    PalInit(show);
    if (!OpenScreen(show)) std::exit(1);
    BlankScreen(show);
    show.Choice.origin = PictureOrigin::UserPack;
    show.Choice.path = work + "/pack.dat";
    show.Fallback = show.Choice;
    if (folder != nullptr) {
        show.Choice.origin = PictureOrigin::Option;
        show.Choice.path = folder->folder;
        show.Source = std::make_unique<FolderSource>(*folder);
        show.Source->Open(show, folder->frame.width, folder->frame.height);
    } else if (!StartPictures(show)) {
        std::exit(1);
    }
}

// The photos the folder show has found so far; 0 for a pack.
double Found(const Qplayer& show) {
    const auto* folder = dynamic_cast<const FolderSource*>(show.Source.get());
    return folder != nullptr ? double(folder->Pictures().Photos->Count()) : 0;
}

bool WalkDone(const Qplayer& show) {
    const auto* folder = dynamic_cast<const FolderSource*>(show.Source.get());
    return folder == nullptr || folder->Pictures().Photos->FirstWalkDone();
}

// One show from its start, in the calling (child) process.
void RunShowFor(const RunPlan& plan, const std::string& work, Result& result) {
    setenv("XDG_CACHE_HOME", plan.cacheHome.c_str(), 1);
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    const auto start = Clock::now();
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    auto output = std::make_unique<CountingPresenter>(plan.width, plan.height);
    CountingPresenter& presenter = *output;
    const PhotoFolderOptions options = FolderOptions(work, plan.width, plan.height);
    StartShow(show, work, std::move(output), plan.folder ? &options : nullptr);
    // Asked for its first picture, the drawing goes on with the others on its own.
    std::unique_ptr<BuiltinPictures> builtin;
    if (plan.drawBuiltin) builtin = std::make_unique<BuiltinPictures>(plan.cacheHome + "/builtin");
    QownedImage drawn;
    bool firstDrawn = !plan.drawBuiltin;
    std::vector<double> intervals;
    auto last = Clock::now();
    const auto giveUp = start + std::chrono::seconds(300);
    for (;;) {
        const auto frameStart = Clock::now();
        if (result.first >= 0)
            intervals.push_back(std::chrono::duration<double>(frameStart - last).count());
        last = frameStart;
        const int64_t before = presenter.presents;
        if (!firstDrawn)
            firstDrawn =
                builtin->TryTake(0, plan.width, plan.height, drawn.img) == BuiltinTake::Ready;
        SeqStep(show);
        if (result.first < 0 && show.Sequencer.Started > 0 && presenter.presents > before)
            result.first = Since(start);
        PalStep(show);
        FollowPictures(show);
        PlayerSleep(show.FrameDelay);
        const bool framesDone = int32_t(intervals.size()) >= plan.frames;
        const bool walkDone = !plan.untilWalkDone || WalkDone(show);
        if ((framesDone && walkDone) || Clock::now() > giveUp) break;
    }
    result.median = Percentile(intervals, 0.5);
    result.p95 = Percentile(intervals, 0.95);
    result.found = Found(show);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One show of `seconds` from its start, the folder's cache under `cacheHome` at its default
// limit, in the calling (child) process.
void RunCpuFor(const std::string& work, const std::string& cacheHome, bool folder, int32_t seconds,
               CpuResult& result) {
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    const auto start = Clock::now();
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    PhotoFolderOptions options = FolderOptions(work, 640, 480);
    options.cacheFolder = PhotoCacheFolder();
    options.cacheLimit = PhotoCacheDefaultLimit;
    StartShow(show, work, std::make_unique<MemoryPresenter>(640, 480), folder ? &options : nullptr);
    result.slices = std::min(MaxCpuSlices, (seconds + CpuSliceSeconds - 1) / CpuSliceSeconds);
    double sliceCpu = CpuSeconds();
    for (int32_t slice = 0; slice < result.slices; ++slice) {
        const auto end = start + std::chrono::seconds((slice + 1) * CpuSliceSeconds);
        const int32_t startedBefore = show.Sequencer.Started;
        while (Clock::now() < end) {
            SeqStep(show);
            if (result.first < 0 && show.Sequencer.Started > 0) result.first = Since(start);
            PalStep(show);
            FollowPictures(show);
            PlayerSleep(show.FrameDelay);
        }
        const double now = CpuSeconds();
        result.cpu[slice] = now - sliceCpu;
        result.pictures[slice] = show.Sequencer.Started - startedBefore;
        sliceCpu = now;
    }
    result.found = Found(show);
}

void PrintCpu(const char* name, const CpuResult& result, const CpuResult& pack) {
    double total = 0, packTotal = 0;
    std::printf("  %-5s first %7.1f ms  found %5.0f  peak RSS %6.1f MB\n        %% of a core per "
                "%d s:",
                name, result.first * 1000, result.found, result.peakKb / 1024.0, CpuSliceSeconds);
    for (int32_t slice = 0; slice < result.slices; ++slice) {
        std::printf(" %.1f(%d)", 100 * result.cpu[slice] / CpuSliceSeconds, result.pictures[slice]);
        total += result.cpu[slice];
        packTotal += pack.cpu[slice];
    }
    std::printf("\n        CPU in all %.1f s (%.1fx the pack's %.1f s)\n", total, total / packTotal,
                packTotal);
}

int CpuMain(int count, int32_t seconds) {
    BenchPhotos set;
    if (!MakeBenchPhotos(count, "bench-folder-cpu", set)) return 1;
    const std::string& work = set.work;
    setenv("VORLA_SETTINGS_DIR", (work + "/settings").c_str(), 1);
    InChild<CpuResult>([&](CpuResult&) {
        PackBuildOptions quiet;
        quiet.quiet = true;
        if (PackBuild(work + "/pack.dat", set.sources, quiet, stderr) != 0) std::exit(1);
    });
    std::printf("%d photos (links to %zu MATE photos), %d s per show at 640 x 480; the share of "
                "one core per %d s, (pictures started)\n",
                count, set.sources.size(), seconds, CpuSliceSeconds);
    const std::string cache = work + "/cache";
    const CpuResult pack = InChild<CpuResult>(
        [&](CpuResult& r) { RunCpuFor(work, work + "/pack-cache", false, seconds, r); });
    PrintCpu("pack", pack, pack);
    std::fflush(stdout);
    const CpuResult cold =
        InChild<CpuResult>([&](CpuResult& r) { RunCpuFor(work, cache, true, seconds, r); });
    PrintCpu("cold", cold, pack);
    std::fflush(stdout);
    const CpuResult warm =
        InChild<CpuResult>([&](CpuResult& r) { RunCpuFor(work, cache, true, seconds, r); });
    PrintCpu("warm", warm, pack);
    std::filesystem::remove_all(work);
    return 0;
}

// Every photo converted and stored in the cache under `cacheHome`, as a warm start finds it.
void FillCache(const std::string& work, const std::vector<std::string>& sources,
               const std::vector<std::string>& photos, const std::string& cacheHome) {
    InChild<Result>([&](Result&) {
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        const PhotoFolderOptions options = FolderOptions(work, 640, 480);
        PhotoCache cache(options.cacheFolder, options.cacheLimit);
        std::vector<PhotoPicture> converted(sources.size());
        std::string reason;
        for (size_t i = 0; i < sources.size(); ++i)
            if (!PhotoConvert(sources[i], options.frame, options.steps, converted[i], reason))
                std::exit(1);
        for (size_t i = 0; i < photos.size(); ++i) {
            struct stat info {};
            stat(photos[i].c_str(), &info);
            const uint64_t key =
                PhotoCacheKey(photos[i], info.st_size,
                              int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                              options.frame, options.steps);
            if (!cache.Store(key, converted[i % sources.size()], reason)) std::exit(1);
        }
    });
}

double Spread(const Result& result) {
    return result.median > 0 ? result.p95 / result.median : 0;
}

void PrintRow(const char* name, const Result& result, const Result& pack) {
    std::printf("  %-5s first %8.1f ms (%6.1fx)  frame median %5.2f ms p95 %5.2f ms spread %.3f "
                "(%.3fx)  found %5.0f  peak RSS %6.1f MB (%.2fx)\n",
                name, result.first * 1000, result.first / pack.first, result.median * 1000,
                result.p95 * 1000, Spread(result), Spread(result) / Spread(pack), result.found,
                result.peakKb / 1024.0, double(result.peakKb) / double(pack.peakKb));
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "cpu")
        return CpuMain(argc > 2 ? std::atoi(argv[2]) : 10000, argc > 3 ? std::atoi(argv[3]) : 600);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int32_t frames = argc > 2 ? std::atoi(argv[2]) : 400;
    BenchPhotos set;
    if (!MakeBenchPhotos(count, "bench-folder-show", set)) return 1;
    const std::string& work = set.work;
    const std::vector<std::string>& sources = set.sources;
    const std::vector<std::string>& photos = set.photos;
    InChild<Result>([&](Result&) {
        PackBuildOptions quiet;
        quiet.quiet = true;
        if (PackBuild(work + "/pack.dat", sources, quiet, stderr) != 0) std::exit(1);
    });
    const std::string warmCache = work + "/warm-cache";
    FillCache(work, sources, photos, warmCache);
    std::printf("%d photos (links to %zu MATE photos), %d frames measured after the first "
                "picture; ratios against the pack show\n",
                count, sources.size(), frames);

    const int32_t sizes[][2] = {{640, 480}, {1920, 1080}, {3840, 2160}, {7680, 4320}};
    int run = 0;
    bool firstMet = true, memoryMet = true, spreadMet = true;
    for (const auto& size : sizes) {
        auto fresh = [&] { return work + "/cache-" + std::to_string(run++); };
        const RunPlan packPlan{fresh(), size[0], size[1], false, frames, false};
        const RunPlan coldPlan{fresh(), size[0], size[1], true, frames, false};
        const RunPlan warmPlan{warmCache, size[0], size[1], true, frames, true};
        const RunPlan drawPlan{fresh(), size[0], size[1], false, frames, false, true};
        const Result pack = InChild<Result>([&](Result& r) { RunShowFor(packPlan, work, r); });
        const Result cold = InChild<Result>([&](Result& r) { RunShowFor(coldPlan, work, r); });
        const Result drawing = InChild<Result>([&](Result& r) { RunShowFor(drawPlan, work, r); });
        std::printf("output %d x %d\n", size[0], size[1]);
        PrintRow("pack", pack, pack);
        PrintRow("cold", cold, pack);
        PrintRow("drawn", drawing, pack);
        const double coldDue = size[0] * size[1] > 1920 * 1080 ? 2 : 1;
        firstMet = firstMet && cold.first >= 0 && cold.first <= coldDue;
        memoryMet = memoryMet && (size[0] > 3840 || cold.peakKb < 128 * 1024);
        spreadMet = spreadMet && Spread(cold) <= 1.1 * Spread(pack) &&
                    Spread(drawing) <= 1.1 * Spread(pack);
        // The cache under every name takes 20 GB at 1920 x 1080: warm at 640 x 480 only
        // (bench_photo measures a warm start at the other sizes).
        if (size[0] != 640) continue;
        const Result warm = InChild<Result>([&](Result& r) { RunShowFor(warmPlan, work, r); });
        PrintRow("warm", warm, pack);
        firstMet = firstMet && warm.first >= 0 && warm.first <= 0.3;
        memoryMet = memoryMet && warm.peakKb < 128 * 1024;
    }
    std::printf("targets: first picture %s (cold 1 s, 2 s above 1920 x 1080, warm 0.3 s), memory "
                "%s (128 MB up to 3840 x 2160), cold and drawn "
                "spread %s (within 10 %% of the pack's)\n",
                firstMet ? "met" : "MISSED", memoryMet ? "met" : "MISSED",
                spreadMet ? "met" : "MISSED");
    std::filesystem::remove_all(work);
    return 0;
}
