// Start benchmark: how soon the player shows the first picture of a pack of 10,000 pictures,
// and how much memory it holds while it shows them.
//
// The pack holds pictures of 640 x 480 x 8, the format vorlapack stores (3 GB). Start: this
// program starts itself anew ("--show PACK"), opens the show's screen on SDL's dummy driver,
// loads the pack and runs the show loop (sequencer, palette, sleep of 17 ms) until the first
// rows of the first picture are on the screen; the time from starting the process to its end
// there is the start time (target: under 1 s), its peak resident memory (VmHWM) the memory
// (target: under 64 MB). Then the real VorlaMain plays the same pack for a few seconds and its
// peak resident memory is read (it needs the player's single-instance marker free). Baseline:
// reading the pack's bytes from the page cache, as a second start finds them.
//   build/bench/bench/bench_start [pictures, default 10000]
#include "bench/BenchTiming.h"
#include "framework/pack/PackFile.h"
#include "framework/pack/ShowPicture.h"
#include "framework/runtime/Lifecycle.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "player/PackSource.h"
#include "player/PlayerState.h"
#include "player/ShowScreen.h"
#include "tests/support/TestKit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A status line of /proc/<pid>/status in kB ("VmHWM", "VmRSS"); 0 when unknown.
long StatusKb(const std::string& pid, const std::string& name) {
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
    return 0;
}

// `count` records of 640 x 480 x 8, each a different gradient, written as fast as the disk
// takes them.
void MakePack(const std::string& path, int32_t count) {
    Qimage picture;
    ImgClear(picture);
    ImgAlloc(picture, ShowWidth, ShowHeight, ShowBits);
    ImgGreyPalette(picture.palette);
    QpackFile file;
    PipeCreate(file, path);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t y = 0; y < ShowHeight; ++y)
            std::memset(picture.data + size_t(y) * ShowWidth, 1 + (y + i) % 255, ShowWidth);
        PipeWriteImage(file, picture);
    }
    PipeFinish(file);
    ImgFree(picture);
}

// The child: the player's start as RunShow does it, up to the first rows on the screen. Prints
// the pictures indexed, the frames run and the peak resident memory, then ends at once.
int ShowFirstRows(const std::string& pack) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    show.FrameDelay = 17;
    show.FirstRun = false;
    show.FirstPicture = true;
    SeqInit(show);
    PalInit(show);
    if (!OpenScreen(show)) return 1;
    BlankScreen(show);
    InputReset(show.Screen.Mouse);
    auto source = std::make_unique<PackSource>(pack);
    PackSource& pictures = *source;
    show.Source = std::move(source);
    if (!pictures.Open(show, 640, 480)) return 1;
    const std::vector<uint8_t>& screen = show.Screen.Index;
    int frames = 0;
    while (std::all_of(screen.begin(), screen.end(), [](uint8_t v) { return v == 0; })) {
        SeqStep(show);
        PalStep(show);
        PlayerSleep(show.FrameDelay);
        HandleInput(show);
        ++frames;
    }
    std::printf("%d %d %ld\n", pictures.Count(), frames, StatusKb("self", "VmHWM"));
    std::fflush(stdout);
    std::_Exit(0);
}

// Best start of three: seconds, and the child's line.
double TimeStart(const char* self, const std::string& pack, const std::string& out,
                 std::string& line) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        std::remove(out.c_str());
        const double start = WallSeconds();
        const pid_t pid = StartChild({self, "--show", pack}, {{"SDL_VIDEODRIVER", "dummy"}}, out);
        const int status = WaitChild(pid, 60000);
        const double took = WallSeconds() - start;
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        best = std::min(best, took);
        line = ReadFile(out);
    }
    return best;
}

// The real player on the pack for `seconds`: its peak resident kB; 0 when it ended before.
long PlayerPeakKb(const TempDir& folder, double seconds) {
    const std::string settings = folder.File("settings");
    std::filesystem::create_directories(settings);
    setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", folder.Path() + "/");
    const std::string player = std::string(VORLA_BUILD_DIR) + "/player/VorlaMain";
    const pid_t pid = StartChild({player}, {{"SDL_VIDEODRIVER", "dummy"}, {"DISPLAY", Unset}},
                                 folder.File("player.txt"));
    long peak = 0;
    const double end = WallSeconds() + seconds;
    while (WallSeconds() < end) {
        if (WaitChild(pid, 100) != -1) return 0;
        peak = std::max(peak, StatusKb(std::to_string(pid), "VmHWM"));
    }
    kill(pid, SIGTERM);
    WaitChild(pid, 10000);
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    if (argc == 3 && std::string(argv[1]) == "--show") return ShowFirstRows(argv[2]);
    const int32_t count = argc > 1 ? std::atoi(argv[1]) : 10000;

    TempDir folder;
    const std::string pack = folder.File("data.dat");
    double t = WallSeconds();
    MakePack(pack, count);
    std::printf("pack of %d pictures of 640 x 480 x 8: %.2f GB, written in %.1f s\n", count,
                double(std::filesystem::file_size(pack)) / 1e9, WallSeconds() - t);

    double read = 1e30;
    for (int run = 0; run < 3; ++run)
        read = std::min(read, ReadBytesSeconds(pack));

    std::string line;
    const double start = TimeStart(argv[0], pack, folder.File("child.txt"), line);
    int indexed = 0, frames = 0;
    long peakKb = 0;
    if (start < 0 || std::sscanf(line.c_str(), "%d %d %ld", &indexed, &frames, &peakKb) != 3) {
        std::fprintf(stderr, "bench_start: the show did not start: %s\n", line.c_str());
        return 1;
    }
    std::printf("start to the first rows on the screen: %.0f ms (best of 3; %d pictures "
                "indexed, %d frames of 17 ms); target 1000 ms, ratio to target %.2f\n",
                start * 1e3, indexed, frames, start / 1.0);
    std::printf("  baseline: reading the pack's bytes %.0f ms; start / read %.3f\n", read * 1e3,
                start / read);
    std::printf("peak resident memory at the first rows: %.1f MB; target 64 MB, ratio %.2f\n",
                double(peakKb) / 1024, double(peakKb) / 1024 / 64);
    const long playerKb = PlayerPeakKb(folder, 5);
    if (playerKb == 0)
        std::printf("VorlaMain ended at once: another player holds the marker\n");
    else
        std::printf("VorlaMain, 5 s of show: peak resident %.1f MB; target 64 MB, ratio %.2f\n",
                    double(playerKb) / 1024, double(playerKb) / 1024 / 64);
    return 0;
}
