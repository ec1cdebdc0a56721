// Player benchmark: the CPU cost of one show frame, and the time to load a pack.
//
// Frame: the sequencer step and the palette step with its upload (the frame's work without
// its sleep), full screen on a private Xvfb at 24 bits, where SDL keeps an 8-bit shadow
// surface and converts it on every palette change. It prints the player's processor time per
// frame (target: under 0.3 ms), the X server's, and as baseline a plain 640 x 480 memcpy.
// Load: CacheLoad (the index) of a pack of 50 pictures of 640 x 480 x 8 (stored as shown) and of
// 50 of 1024 x 768 x 24 (resized and converted to grey when picked), then one pick of every
// picture (read and brought to the show's format), against reading the same file's bytes.
//   build/bench/bench/bench_player [frames, default 3000]
#include "BenchTiming.h"
#include "framework/pack/PackFile.h"
#include "framework/runtime/Lifecycle.h"
#include "framework/settings/SharedSettings.h"
#include "player/PackSource.h"
#include "player/PlayerMain.h"
#include "player/PlayerState.h"
#include "player/RandomPick.h"
#include "player/ShowScreen.h"
#include "tests/support/TestKit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A pack of `count` smooth pictures.
void MakePack(const std::string& path, int32_t count, int32_t width, int32_t height, int32_t bits) {
    QpackFile file;
    PipeCreate(file, path);
    Qimage picture;
    ImgClear(picture);
    ImgAlloc(picture, width, height, bits);
    ImgGreyPalette(picture.palette);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bytes = picture.bytesPerPixel;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width * bytes; ++x)
                picture.data[size_t(y) * size_t(width * bytes) + size_t(x)] =
                    uint8_t((x / bytes + 2 * y + 17 * i) & 255);
        PipeWriteImage(file, picture);
    }
    ImgFree(picture);
    PipeFinish(file);
}

void BenchLoad(const char* label, int32_t width, int32_t height, int32_t bits) {
    const std::string path = "/tmp/vorla-bench-" + std::to_string(getpid()) + ".dat";
    MakePack(path, 50, width, height, bits);
    double read = 1e30; // best of three, from the page cache, as a second start finds it
    for (int run = 0; run < 3; ++run)
        read = std::min(read, ReadBytesSeconds(path));
    double best = 1e30, bestPicks = 1e30;
    int32_t loaded = 0;
    Qimage picture;
    ImgClear(picture);
    QpackIndex cache;
    Qrandom random{};
    for (int run = 0; run < 3; ++run) {
        double wall = WallSeconds();
        CacheLoad(cache, random, path);
        loaded = CacheCount(cache);
        best = std::min(best, WallSeconds() - wall);
        wall = WallSeconds();
        for (int32_t i = 0; i < loaded; ++i)
            CacheNextPicture(cache, random, picture);
        bestPicks = std::min(bestPicks, WallSeconds() - wall);
        CacheFree(cache);
    }
    ImgFree(picture);
    std::printf("index of 50 x %s: %d pictures in %.2f ms; each pick %.2f ms; all 50 picks / "
                "reading the file's bytes alone (%.1f ms) %.2f\n",
                label, loaded, best * 1e3, bestPicks * 1e3 / 50, read * 1e3, bestPicks / read);
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;

    BenchLoad("640 x 480 x 8", 640, 480, 8);
    BenchLoad("1024 x 768 x 24", 1024, 768, 24);

    Xvfb xvfb("640x480x24");
    if (!xvfb.Running()) {
        std::fprintf(stderr, "bench_player: Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    const pid_t server = xvfb.Pid();
    const std::string pack = "/tmp/vorla-bench-show-" + std::to_string(getpid()) + ".dat";
    MakePack(pack, 8, 640, 480, 8);
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    show.FrameDelay = 17;
    show.FirstRun = false;
    show.FirstPicture = true;
    SeqInit(show);
    PalInit(show);
    bool open = OpenScreen(show);
    for (int retry = 0; !open && retry < 5; ++retry) {
        usleep(200000); // a fresh server may still be setting up
        open = OpenScreen(show);
    }
    if (!open) {
        std::fprintf(stderr, "bench_player: no screen: %s\n", show.Screen.Error.c_str());
        return 1;
    }
    BlankScreen(show);
    InputReset(show.Screen.Mouse);
    show.Sequencer.PickerSeed = 1;
    show.Source = std::make_unique<PackSource>(pack);
    show.Source->Open(show, 640, 480);

    double worst = 0;
    double cpu0 = CpuSeconds(), wall0 = WallSeconds(), x0 = ProcessCpu(server);
    for (int i = 0; i < frames; ++i) {
        double t = CpuSeconds();
        SeqStep(show);
        PalStep(show);
        worst = std::max(worst, CpuSeconds() - t);
    }
    double cpu = (CpuSeconds() - cpu0) / frames, wall = (WallSeconds() - wall0) / frames;
    double xcpu = (ProcessCpu(server) - x0) / frames;

    // Baseline: redrawing the whole 8-bit screen with one memcpy per frame.
    std::vector<uint8_t> from(640 * 480, 3), to(640 * 480);
    double b0 = CpuSeconds();
    for (int i = 0; i < frames; ++i) {
        std::memcpy(to.data(), from.data(), to.size());
        asm volatile("" : : "r"(to.data()) : "memory");
    }
    double baseline = (CpuSeconds() - b0) / frames;

    std::printf("frame (sequencer + palette + upload), %d frames on Xvfb 24-bit:\n", frames);
    std::printf("  player CPU %.3f ms per frame (worst %.3f ms), wall %.3f ms; target 0.3 ms, "
                "ratio to target %.2f\n",
                cpu * 1e3, worst * 1e3, wall * 1e3, cpu / 0.3e-3);
    std::printf("  X server CPU %.3f ms per frame\n", xcpu * 1e3);
    std::printf("  baseline memcpy of one 640 x 480 screen %.3f ms; frame / baseline %.1f\n",
                baseline * 1e3, cpu / baseline);

    show.Source.reset();
    SeqDone(show);
    CloseScreen(show);
    std::remove(pack.c_str());
    return 0;
}
