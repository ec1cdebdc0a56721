// Presentation benchmark: what drawing the show costs per frame at the output's own size.
//
// Window mode: for 640 x 480, 1920 x 1080 and 3840 x 2160 it starts a private Xvfb (24 bits),
// makes a window of the whole screen as a daemon would, and runs the show in it (sequencer step
// and palette step with its upload, no sleep) through the presenter the player picks for a lent
// window: the player's CPU per frame and the X server's. In the same run and window, the
// baseline: a bare SDL 8-bit surface of that size (SDL_WINDOWID, on whichever SDL 1.2 is loaded)
// whose physical palette is uploaded once per frame. Target: show / baseline at most 1 at every
// size, and the same show cost on every SDL implementation. It also
// prints the time to rescale one band of changed rows and the memory held per picture.
//
// Full screen, on both SDL 1.2 implementations: the benchmark runs itself again, once per
// library, for the full-screen show on an Xvfb of each size: on the classic library, on
// sdl12-compat with the player's own presentation hints, and on sdl12-compat as SDL 2 chooses
// by itself (its OpenGL renderer). Baseline: the classic library. Target: sdl12-compat with the
// player's hints at most 1.2 x classic (client plus X server) at every size.
//
// Wayland, at 1920 x 1080 and 3840 x 2160: the full-screen show as a client of headless sway,
// with the compositor's CPU beside it. Baseline: the window mode's client above, same size.
// Target: Wayland client / X11 client at most 1.
//   build/bench/bench/bench_present [frames per size, default 600]
#include "BenchPhotos.h"
#include "BenchTiming.h"
#include "framework/runtime/Lifecycle.h"
#include "player/PackSource.h"
#include "player/PlayerMain.h"
#include "player/PlayerState.h"
#include "player/SDL.h"
#include "player/ShowScreen.h"
#include "player/WaylandPresenter.h"
#include "tests/support/HeadlessSway.h"
#include "tests/support/TestKit.h"

#include "tests/support/SdlLibrary.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A pack of smooth pictures, as the player keeps them.
void MakePack(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 4; ++i) {
        const int32_t header[6] = {24, 640, 480, 8, 0, 640 * 480};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                out.put(char((x / 2 + y + 40 * i) & 255));
    }
}

struct Cost {
    double client, server; // seconds of CPU per frame
    double shown = 1;      // the share of frames that reached the screen
};

// The pack's pictures are indexed before the timing starts; the file must stay until then.
// With `wayland` used, the show is a Wayland client of $WAYLAND_DISPLAY instead of a window's.
// `paced`: the frames come as the show loop makes them, 17 ms apart with one poll of the output
// each (a Wayland frame that finds both buffers held waits for that poll, or is skipped);
// otherwise back to back.
Cost ShowInWindow(const std::string& pack, unsigned long window, pid_t server, int frames,
                  const QwaylandChoice& wayland = {}, bool paced = false) {
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    show.FrameDelay = 17;
    show.FirstPicture = true;
    show.Screen.Host = window;
    show.Screen.Wayland = wayland;
    SeqInit(show);
    PalInit(show);
    Cost cost{0, 0};
    show.Sequencer.PickerSeed = 1;
    show.Source = std::make_unique<PackSource>(pack);
    if (!show.Source->Open(show, 640, 480)) {
        std::fprintf(stderr, "bench_present: no pictures: %s\n", show.Source->Problem().c_str());
        return cost;
    }
    if (!OpenScreen(show)) {
        std::fprintf(stderr, "bench_present: no screen: %s\n", show.Screen.Error.c_str());
        return cost;
    }
    BlankScreen(show);
    const double cpu0 = CpuSeconds(), x0 = ProcessCpu(server);
    auto* out = dynamic_cast<WaylandPresenter*>(show.Screen.Output.get());
    for (int i = 0; i < frames; ++i) {
        SeqStep(show);
        PalStep(show);
        if (paced) {
            PlayerSleep(show.FrameDelay);
            show.Screen.Output->Poll();
        }
    }
    cost = {(CpuSeconds() - cpu0) / frames, (ProcessCpu(server) - x0) / frames};
    if (out != nullptr) {
        // The cost of a frame that reached the screen: skipped ones are made up for by the
        // next, which colours what both changed.
        cost.shown = double(out->FramesShown()) / frames;
        cost.client /= std::max(cost.shown, 1e-9);
    }
    SeqDone(show);
    CloseScreen(show);
    show.Source.reset();
    return cost;
}

Cost SdlUploadOnly(unsigned long window, int width, int height, pid_t server, int frames) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    setenv("SDL_WINDOWID", id, 1);
    Cost cost{0, 0};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return cost;
    SDL_Surface* surface = SDL_SetVideoMode(width, height, 8, SDL_SWSURFACE | SDL_HWPALETTE);
    if (surface != nullptr) {
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {Uint8(i), Uint8(255 - i), Uint8(i / 2), 0};
        const double cpu0 = CpuSeconds(), x0 = ProcessCpu(server);
        for (int f = 0; f < frames; ++f) {
            colours[f & 255].r ^= 0x55;
            SDL_SetPalette(surface, SDL_PHYSPAL, colours, 0, 256);
        }
        cost = {(CpuSeconds() - cpu0) / frames, (ProcessCpu(server) - x0) / frames};
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_WINDOWID");
    return cost;
}

// The full-screen show on the display of $DISPLAY, whose server is `server`: prints the cost per
// frame in ms (client, X server) and the SDL library this process runs on.
int FullScreenChild(const std::string& pack, pid_t server, int frames) {
    const Cost cost = ShowInWindow(pack, 0, server, frames);
    if (cost.client == 0) return 1;
    std::printf("%f %f %s\n", cost.client * 1e3, cost.server * 1e3, MappedSdl(getpid()).c_str());
    return 0;
}

// One run of this program as a full-screen child, with the environment changed by `env`.
struct Run {
    double client = 0, server = 0; // ms of CPU per frame
    std::string library;
};

Run RunFullScreen(const char* self, const std::string& display, pid_t server, int frames,
                  const EnvChanges& env) {
    const std::string out = "/tmp/vorla-bench-present-" + std::to_string(getpid()) + ".txt";
    EnvChanges all = env;
    all["DISPLAY"] = display;
    const int status = WaitChild(
        StartChild({self, "--full-screen", std::to_string(server), std::to_string(frames)}, all,
                   out),
        600000);
    Run run;
    std::istringstream text(ReadFile(out));
    std::remove(out.c_str());
    if (status != 0 || !(text >> run.client >> run.server >> run.library))
        std::fprintf(stderr, "bench_present: the full-screen run failed: %s\n", text.str().c_str());
    return run;
}

void FullScreenTable(const char* self, int frames) {
    const std::string compat = VORLA_SDL12_COMPAT_DIR;
    const EnvChanges classic{{"LD_LIBRARY_PATH", Unset}};
    const EnvChanges hinted{{"LD_LIBRARY_PATH", compat}};
    // What sdl12-compat does without the player's hints: SDL 2 takes its first renderer,
    // OpenGL (Mesa's software GL without a GPU).
    const EnvChanges plain{{"LD_LIBRARY_PATH", compat}, {"SDL_RENDER_DRIVER", "opengl"}};
    std::printf("\nfull screen, %d frames per size; CPU per frame in ms, client + X server\n",
                frames);
    std::printf("%-11s %16s %16s %8s %16s %8s\n", "size", "classic", "compat (hints)", "ratio",
                "compat (GL)", "ratio");
    std::string libraries;
    for (const char* geometry : {"640x480", "1920x1080", "3840x2160"}) {
        Xvfb xvfb(std::string(geometry) + "x24");
        if (!xvfb.Running()) {
            std::fprintf(stderr, "bench_present: Xvfb %s did not start\n", geometry);
            return;
        }
        const Run runs[] = {RunFullScreen(self, xvfb.Display(), xvfb.Pid(), frames, classic),
                            RunFullScreen(self, xvfb.Display(), xvfb.Pid(), frames, hinted),
                            RunFullScreen(self, xvfb.Display(), xvfb.Pid(), frames, plain)};
        auto total = [](const Run& run) { return run.client + run.server; };
        auto cell = [](const Run& run) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f + %.2f", run.client, run.server);
            return std::string(text);
        };
        std::printf("%-11s %16s %16s %7.2fx %16s %7.2fx\n", geometry, cell(runs[0]).c_str(),
                    cell(runs[1]).c_str(), total(runs[1]) / total(runs[0]), cell(runs[2]).c_str(),
                    total(runs[2]) / total(runs[0]));
        if (libraries.empty())
            libraries = runs[0].library + ", " + runs[1].library + ", " + runs[2].library;
    }
    std::printf("libraries: %s\n", libraries.c_str());
}

// The show paced in a window of the whole screen of a private Xvfb of width x height.
Cost PacedWindow(const std::string& pack, int width, int height, int frames) {
    Xvfb xvfb(std::to_string(width) + "x" + std::to_string(height) + "x24");
    Display* display = xvfb.Running() ? XOpenDisplay(xvfb.Display().c_str()) : nullptr;
    if (display == nullptr) return Cost{0, 0};
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              unsigned(width), unsigned(height), 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    const Cost cost = ShowInWindow(pack, window, xvfb.Pid(), frames, {}, true);
    XCloseDisplay(display);
    return cost;
}

// The full-screen show as a Wayland client of headless sway (software renderer) at each size,
// against the X11 window presenter's client cost at that size in a window of a private Xvfb,
// both paced as the show paces its frames (a CPU that sleeps between frames spends more per
// frame than one drawing back to back, so the window table above is no baseline for this). A
// frame that finds both buffers held is skipped, as in the show, and the client's CPU is counted
// per frame shown.
void WaylandTable(const std::string& pack, int frames) {
    std::printf("\nWayland full screen on headless sway against the X11 window, both paced, %d "
                "frames per size; CPU per frame in ms\n",
                frames);
    std::printf("%-11s %12s %12s %8s %12s %12s %10s\n", "size", "client", "compositor", "shown",
                "X11 client", "X server", "client/X11");
    const int sizes[][2] = {{1920, 1080}, {3840, 2160}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string geometry =
            std::to_string(sizes[i][0]) + "x" + std::to_string(sizes[i][1]);
        const Cost window = PacedWindow(pack, sizes[i][0], sizes[i][1], frames);
        HeadlessSway sway({"output HEADLESS-1 resolution " + geometry, BlackBackground});
        if (!sway.Running()) {
            std::fprintf(stderr, "bench_present: headless sway did not start\n");
            return;
        }
        for (const auto& [name, value] : sway.Env())
            if (value == Unset)
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        QwaylandChoice wayland;
        wayland.Used = true;
        wayland.Reason = "benchmark";
        const Cost cost = ShowInWindow(pack, 0, sway.CompositorPid(), frames, wayland, true);
        std::printf("%-11s %12.3f %12.3f %7.0f%% %12.3f %12.3f %9.2fx\n", geometry.c_str(),
                    cost.client * 1e3, cost.server * 1e3, cost.shown * 100, window.client * 1e3,
                    window.server * 1e3, cost.client / window.client);
    }
}

// A figure in KiB from a /proc file of `pid` ("VmHWM:" of status: the peak resident memory so
// far; "Pss:" of smaps_rollup: the resident memory now, pages shared with other processes
// counted in shares); 0 when it cannot be read.
long ProcKb(pid_t pid, const char* file, const std::string& field) {
    std::ifstream text("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(text, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    return 0;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;)
        children.push_back(child);
    return children;
}

// The player as a user runs it on two 3840 x 2160 outputs, showing photos: one process per
// output, each with its own pictures, buffers and index screen. Prints each process's peak
// resident memory and their sum, after `seconds` of show. Target: the sum below 192 MB.
void TwoOutputsMemory(const std::string& pack, int seconds) {
    BenchPhotos photos;
    if (!MakeBenchPhotos(40, "bench-present-photos", photos)) return;
    const std::string settings = photos.work + "/settings", data = photos.work + "/data/";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(data);
    std::filesystem::copy_file(pack, data + "data.dat");
    WriteFile(settings + "/HKEY_LOCAL_MACHINE.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]\n"
              "\"InstFolder\"=\"" +
                  data + "\"\n");
    HeadlessSway sway({"output HEADLESS-1 resolution 3840x2160", BlackBackground});
    if (!sway.Running() || !sway.Msg({"create_output"}) ||
        !sway.Msg({"output", "HEADLESS-2", "resolution", "3840x2160"})) {
        std::fprintf(stderr, "bench_present: headless sway with two outputs did not start\n");
        return;
    }
    EnvChanges env = sway.Env();
    env["VORLA_SETTINGS_DIR"] = settings;
    env["HOME"] = photos.work;
    const pid_t player = StartChild(
        {std::string(VORLA_BUILD_DIR) + "/player/VorlaMain", "--images", photos.work + "/photos"},
        env, photos.work + "/player.txt");
    std::map<pid_t, long> peaks;
    long sharedPeak = 0; // the highest sum of the processes' proportional shares at one time
    for (int tenth = 0; tenth < seconds * 10; ++tenth) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<pid_t> shows = ChildrenOf(player);
        shows.push_back(player);
        long shared = 0;
        for (pid_t pid : shows) {
            peaks[pid] = std::max(peaks[pid], ProcKb(pid, "status", "VmHWM:"));
            shared += ProcKb(pid, "smaps_rollup", "Pss:");
        }
        sharedPeak = std::max(sharedPeak, shared);
    }
    kill(player, SIGTERM);
    WaitChild(player, 5000);
    long total = 0;
    std::printf("\ntwo 3840x2160 outputs, photos, %d s: peak resident memory per process", seconds);
    for (const auto& [pid, kb] : peaks) {
        std::printf(" %.1f MB", kb / 1024.0);
        total += kb;
    }
    std::printf("; sum %.1f MB (target below 192 MB: %s)\n", total / 1024.0,
                total < 192 * 1024 ? "met" : "NOT met");
    std::printf("  the libraries' pages they share counted once (the highest sum of their "
                "proportional set sizes, sampled every 100 ms): %.1f MB\n",
                sharedPeak / 1024.0);
    std::filesystem::remove_all(photos.work);
}

} // namespace

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    const bool child = argc > 3 && std::string(argv[1]) == "--full-screen";
    const char* count = child ? argv[3] : argc > 1 ? argv[1] : "600";
    const int frames = std::atoi(count) > 0 ? std::atoi(count) : 600;
    const std::string pack = "/tmp/vorla-bench-present-" + std::to_string(getpid()) + ".dat";
    MakePack(pack);
    SDL_Init(0);
    if (child) {
        const int status = FullScreenChild(pack, pid_t(std::atoi(argv[2])), frames);
        std::remove(pack.c_str());
        return status;
    }

    struct Size {
        int width, height;
    };
    std::printf("%d frames per size, window mode on Xvfb 24-bit; CPU per frame in ms\n", frames);
    std::printf("%-11s %12s %12s %12s %12s %10s\n", "size", "show client", "show X", "SDL client",
                "SDL X", "show/SDL");
    for (const Size size : {Size{640, 480}, Size{1920, 1080}, Size{3840, 2160}}) {
        const std::string geometry =
            std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
        Xvfb xvfb(geometry);
        const pid_t server = xvfb.Pid();
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        Display* display = xvfb.Running() ? XOpenDisplay(nullptr) : nullptr;
        if (display == nullptr) {
            std::fprintf(stderr, "bench_present: Xvfb %s did not start\n", geometry.c_str());
            return 1;
        }
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(size.width),
                                unsigned(size.height), 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);

        const Cost show = ShowInWindow(pack, window, server, frames);
        const Cost sdl = SdlUploadOnly(window, size.width, size.height, server, frames);

        std::printf("%-11s %12.3f %12.3f %12.3f %12.3f %10.2f\n",
                    (std::to_string(size.width) + "x" + std::to_string(size.height)).c_str(),
                    show.client * 1e3, show.server * 1e3, sdl.client * 1e3, sdl.server * 1e3,
                    (show.client + show.server) / (sdl.client + sdl.server));
        if (size.width == 3840) {
            std::printf("memory at %dx%d: a pack's picture %d bytes; once per show: the index "
                        "screen %d bytes, the window's 32-bit image of it %d bytes\n",
                        size.width, size.height, 640 * 480, size.width * size.height,
                        4 * size.width * size.height);
        }
        XCloseDisplay(display);
    }
    WaylandTable(pack, frames);
    TwoOutputsMemory(pack, 20);
    FullScreenTable(argv[0], frames);
    std::remove(pack.c_str());
    return 0;
}
