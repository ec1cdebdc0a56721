// Presentation benchmark: what drawing the show costs per frame at the output's own size.
//
// The show plays a pack of 640 x 480 pictures, fitted with bars, timed in the hold of its first
// picture (once it is revealed whole: the frame the show spends most of its time in), at
// 640 x 480 (no bars), 1920 x 1080, 2560 x 1080 and 3840 x 2160; beside it ("filled"), the show
// of pictures of the screen's own size, which fill it as the built-in pictures and photos do. Each
// measurement runs in a process of its own, which gives its peak resident memory, in turns with its
// baseline, in three rounds of which the cheapest counts: other programs share the machine's memory
// bandwidth.
//
// Window mode: a private Xvfb (24 bits) of each size, a window of the whole screen lent as a
// daemon lends it, the show in it (sequencer step and palette step with its upload, no sleep)
// through the presenter the player picks for a lent window (--window and the root window draw
// the same way): the player's CPU per frame and the X server's. In the same run and window, the
// baseline: a bare SDL 8-bit surface of that size (SDL_WINDOWID, on whichever SDL 1.2 is loaded)
// whose physical palette is uploaded once per frame. Target: show / baseline at most 1 at every
// size.
//
// Full screen, on both SDL 1.2 implementations: the benchmark runs itself again, once per
// library, for the full-screen show on an Xvfb of each size, then SDL's own full-screen 8-bit
// palette upload of that size on the same library: on the classic library and on sdl12-compat
// with the player's own presentation hints. Target: show / SDL at most 1 at every size. Beside
// them, the show on sdl12-compat as SDL 2 chooses by itself (its OpenGL renderer), against the
// show on the classic library. The last lines give the full-screen show's peak resident memory
// at 3840 x 2160 and 7680 x 4320.
//
// Wayland, at 1920 x 1080 and 3840 x 2160: the full-screen show as a client of headless sway,
// with the compositor's CPU beside it. Baseline: the window mode's client above, same size.
// Target: Wayland client / X11 client at most 1.
//   build/bench/bench/bench_present [frames per size, default 600] [window] [wayland] [memory]
//                                   [full] [3840x2160 ...]
// (only the tables and sizes named, when any are)
#include "BenchChild.h"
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A pack of smooth pictures of width x height, as the player keeps them.
void MakePack(const std::string& path, int32_t width = 640, int32_t height = 480) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> row(size_t(width), 0);
    for (int i = 0; i < 4; ++i) {
        const int32_t header[6] = {24, width, height, 8, 0, width * height};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                row[size_t(x)] = char((x / 2 + y + 40 * i) & 255);
            out.write(row.data(), std::streamsize(width));
        }
    }
}

// A pack of pictures of the screen's own size, which fill it as the built-in pictures and photos
// do: every pixel is coloured again at each palette step, where bars stay as they are.
std::string FilledPack(const std::string& pack, int32_t width, int32_t height) {
    return pack + "-" + std::to_string(width) + "x" + std::to_string(height);
}

struct Cost {
    double client = 0, server = 0; // seconds of CPU per frame
    double shown = 1;              // the share of frames that reached the screen
    long peakKb = 0;               // the measuring process's peak resident memory
};

double Total(const Cost& cost) {
    return cost.client + cost.server;
}

// Other programs share the memory bandwidth: each side is measured in turns, in several rounds,
// and its cheapest round counts.
constexpr int Rounds = 3;
Cost Cheaper(const Cost& a, const Cost& b) {
    return a.client == 0 || (b.client != 0 && Total(b) < Total(a)) ? b : a;
}

std::string Cell(const Cost& cost) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f + %.3f", cost.client * 1e3, cost.server * 1e3);
    return text;
}

struct Size {
    int width, height;
};

std::string Name(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The sizes measured: these four, or those named on the command line.
std::vector<Size> Sizes = {{640, 480}, {1920, 1080}, {2560, 1080}, {3840, 2160}};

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
    const Qsequencer& seq = show.Sequencer;
    while (seq.Started == 0 || seq.Frame <= seq.FullEnd) {
        SeqStep(show);
        PalStep(show);
    }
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
    cost.client = (CpuSeconds() - cpu0) / frames;
    cost.server = (ProcessCpu(server) - x0) / frames;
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

// SDL's own 8-bit surface of the size, on `window` (0: the full screen), its physical palette
// uploaded once per frame.
Cost SdlUploadOnly(unsigned long window, int width, int height, pid_t server, int frames) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    if (window != 0) setenv("SDL_WINDOWID", id, 1);
    Cost cost{0, 0};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return cost;
    const Uint32 flags = SDL_SWSURFACE | SDL_HWPALETTE | (window == 0 ? SDL_FULLSCREEN : 0);
    SDL_Surface* surface = SDL_SetVideoMode(width, height, 8, flags);
    if (surface != nullptr) {
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {Uint8(i), Uint8(255 - i), Uint8(i / 2), 0};
        const double cpu0 = CpuSeconds(), x0 = ProcessCpu(server);
        for (int f = 0; f < frames; ++f) {
            colours[f & 255].r ^= 0x55;
            SDL_SetPalette(surface, SDL_PHYSPAL, colours, 0, 256);
        }
        cost.client = (CpuSeconds() - cpu0) / frames;
        cost.server = (ProcessCpu(server) - x0) / frames;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_WINDOWID");
    return cost;
}

// The full-screen show on the display of $DISPLAY, whose server is `server`, then SDL's own
// full-screen upload: prints both costs in ms (client, X server), the show's peak resident memory
// in KB and the SDL library this process runs on.
int FullScreenChild(const std::string& pack, pid_t server, int frames) {
    const Cost show = ShowInWindow(pack, 0, server, frames);
    if (show.client == 0) return 1;
    // This process's own peak (getrusage's would keep the forking benchmark's across exec).
    long peakKb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) peakKb = std::atol(line.c_str() + 6);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    const Cost sdl = SdlUploadOnly(0, width, height, server, frames);
    std::printf("%f %f %f %f %ld %s\n", show.client * 1e3, show.server * 1e3, sdl.client * 1e3,
                sdl.server * 1e3, peakKb, MappedSdl(getpid()).c_str());
    return 0;
}

// One run of this program as a full-screen child, with the environment changed by `env`.
struct Run {
    Cost show, sdl;
    std::string library;
};

Run RunFullScreen(const char* self, const std::string& pack, const std::string& display,
                  pid_t server, int frames, const EnvChanges& env) {
    const std::string out = "/tmp/vorla-bench-present-" + std::to_string(getpid()) + ".txt";
    EnvChanges all = env;
    all["DISPLAY"] = display;
    const int status = WaitChild(
        StartChild({self, "--full-screen", std::to_string(server), std::to_string(frames), pack},
                   all, out),
        600000);
    Run run;
    std::istringstream text(ReadFile(out));
    std::remove(out.c_str());
    if (status != 0 || !(text >> run.show.client >> run.show.server >> run.sdl.client >>
                         run.sdl.server >> run.show.peakKb >> run.library))
        std::fprintf(stderr, "bench_present: the full-screen run failed: %s\n", text.str().c_str());
    for (Cost* cost : {&run.show, &run.sdl}) {
        cost->client /= 1e3;
        cost->server /= 1e3;
    }
    return run;
}

// The cheapest of the rounds, show and SDL each.
Run BestFullScreen(const char* self, const std::string& pack, const Xvfb& xvfb, int frames,
                   const EnvChanges& env) {
    Run best;
    for (int round = 0; round < Rounds; ++round) {
        const Run next = RunFullScreen(self, pack, xvfb.Display(), xvfb.Pid(), frames, env);
        best.show = Cheaper(best.show, next.show);
        best.sdl = Cheaper(best.sdl, next.sdl);
        best.library = next.library;
    }
    return best;
}

void FullScreenTable(const char* self, const std::string& pack, int frames) {
    const std::string compat = VORLA_SDL12_COMPAT_DIR;
    const EnvChanges classic{{"LD_LIBRARY_PATH", Unset}};
    const EnvChanges hinted{{"LD_LIBRARY_PATH", compat}};
    // What sdl12-compat does without the player's hints: SDL 2 takes its first renderer,
    // OpenGL (Mesa's software GL without a GPU).
    const EnvChanges plain{{"LD_LIBRARY_PATH", compat}, {"SDL_RENDER_DRIVER", "opengl"}};
    std::printf("\nfull screen, %d frames per size; CPU per frame in ms, client + X server\n",
                frames);
    std::printf("%-11s %-14s %18s %18s %9s %10s %18s %9s\n", "size", "library", "show", "SDL 8-bit",
                "show/SDL", "show peak", "filled show", "fill/SDL");
    std::string libraries;
    for (const Size size : Sizes) {
        Xvfb xvfb(Name(size) + "x24");
        if (!xvfb.Running()) {
            std::fprintf(stderr, "bench_present: Xvfb %s did not start\n", Name(size).c_str());
            return;
        }
        const std::string filled = FilledPack(pack, size.width, size.height);
        const Run runs[] = {BestFullScreen(self, pack, xvfb, frames, classic),
                            BestFullScreen(self, pack, xvfb, frames, hinted)};
        const Run fills[] = {BestFullScreen(self, filled, xvfb, frames, classic),
                             BestFullScreen(self, filled, xvfb, frames, hinted)};
        const char* labels[] = {"classic", "compat (hints)"};
        for (int i = 0; i < 2; ++i) {
            const Cost sdl = Cheaper(runs[i].sdl, fills[i].sdl);
            std::printf("%-11s %-14s %18s %18s %8.2fx %7ld MB %18s %8.2fx\n", Name(size).c_str(),
                        labels[i], Cell(runs[i].show).c_str(), Cell(sdl).c_str(),
                        Total(runs[i].show) / Total(sdl), runs[i].show.peakKb / 1024,
                        Cell(fills[i].show).c_str(), Total(fills[i].show) / Total(sdl));
        }
        const Run gl = RunFullScreen(self, pack, xvfb.Display(), xvfb.Pid(), frames, plain);
        std::printf("%-11s %-14s %18s %18s %8.2fx (show against the classic library's show)\n",
                    Name(size).c_str(), "compat (GL)", Cell(gl.show).c_str(), "",
                    Total(gl.show) / Total(runs[0].show));
        if (libraries.empty())
            libraries = runs[0].library + ", " + runs[1].library + ", " + gl.library;
    }
    std::printf("libraries: %s\n", libraries.c_str());
    for (const Size size : {Size{3840, 2160}, Size{7680, 4320}}) {
        Xvfb xvfb(Name(size) + "x24");
        if (!xvfb.Running()) continue;
        const Run run = RunFullScreen(self, pack, xvfb.Display(), xvfb.Pid(), 60, classic);
        std::printf("peak resident memory of the full-screen show at %s: %ld MB\n",
                    Name(size).c_str(), run.show.peakKb / 1024);
    }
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
    // In a network namespace of its own (as root), so that a show elsewhere on the machine, which
    // holds the per-user marker, does not turn it away; sway's socket is a file, seen from there.
    std::vector<std::string> argv{std::string(VORLA_BUILD_DIR) + "/player/VorlaMain", "--images",
                                  photos.work + "/photos"};
    if (geteuid() == 0) argv.insert(argv.begin(), {"/usr/bin/unshare", "-n"});
    const pid_t player = StartChild(argv, env, photos.work + "/player.txt");
    std::map<pid_t, long> peaks;
    long sharedPeak = 0; // the highest sum of the processes' proportional shares at one time
    int status = -1;
    for (int tenth = 0; tenth < seconds * 10 && status == -1; ++tenth) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(player, &status, WNOHANG) == player) break;
        status = -1;
        // Each show's process and those it starts, unshare's child included.
        std::vector<pid_t> shows{player};
        for (size_t i = 0; i < shows.size(); ++i)
            for (pid_t child : ChildrenOf(shows[i]))
                shows.push_back(child);
        long shared = 0;
        for (pid_t pid : shows) {
            const long peak = ProcKb(pid, "status", "VmHWM:");
            if (peak > 0) peaks[pid] = std::max(peaks[pid], peak);
            shared += ProcKb(pid, "smaps_rollup", "Pss:");
        }
        sharedPeak = std::max(sharedPeak, shared);
    }
    if (status != -1) {
        std::printf("\ntwo 3840x2160 outputs, photos: the player ended after less than %d s "
                    "(status %d), no figures: %s\n",
                    seconds, status, ReadFile(photos.work + "/player.txt").c_str());
        std::filesystem::remove_all(photos.work);
        return;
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

// The show in a window of the whole screen, against SDL's 8-bit surface in that window.
void WindowTable(const std::string& pack, int frames) {
    std::printf("window, %d frames per size; CPU per frame in ms, client + X server; filled: "
                "pictures of the screen's size\n",
                frames);
    std::printf("%-11s %18s %18s %9s %10s %18s %9s\n", "size", "show", "SDL 8-bit", "show/SDL",
                "show peak", "filled show", "fill/SDL");
    for (const Size size : Sizes) {
        Xvfb xvfb(Name(size) + "x24");
        const pid_t server = xvfb.Pid();
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        Display* display = xvfb.Running() ? XOpenDisplay(nullptr) : nullptr;
        if (display == nullptr) {
            std::fprintf(stderr, "bench_present: Xvfb %s did not start\n", Name(size).c_str());
            return;
        }
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(size.width),
                                unsigned(size.height), 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        const std::string filled = FilledPack(pack, size.width, size.height);
        Cost show, fill, sdl;
        for (int round = 0; round < Rounds; ++round) {
            show = Cheaper(show, InChild<Cost>([&](Cost& out) {
                               out = ShowInWindow(pack, window, server, frames);
                           }));
            fill = Cheaper(fill, InChild<Cost>([&](Cost& out) {
                               out = ShowInWindow(filled, window, server, frames);
                           }));
            sdl = Cheaper(sdl, InChild<Cost>([&](Cost& out) {
                              out = SdlUploadOnly(window, size.width, size.height, server, frames);
                          }));
        }
        std::printf("%-11s %18s %18s %8.2fx %7ld MB %18s %8.2fx\n", Name(size).c_str(),
                    Cell(show).c_str(), Cell(sdl).c_str(), Total(show) / Total(sdl),
                    show.peakKb / 1024, Cell(fill).c_str(), Total(fill) / Total(sdl));
        XCloseDisplay(display);
    }
}

} // namespace

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    const bool child = argc > 4 && std::string(argv[1]) == "--full-screen";
    const char* count = child ? argv[3] : argc > 1 ? argv[1] : "600";
    const int frames = std::atoi(count) > 0 ? std::atoi(count) : 600;
    SDL_Init(0);
    if (child) return FullScreenChild(argv[4], pid_t(std::atoi(argv[2])), frames);
    std::set<std::string> tables;
    std::vector<Size> named;
    for (int i = std::atoi(count) > 0 ? 2 : 1; i < argc; ++i) {
        Size size{0, 0};
        if (std::sscanf(argv[i], "%dx%d", &size.width, &size.height) == 2)
            named.push_back(size);
        else
            tables.insert(argv[i]);
    }
    if (!named.empty()) Sizes = named;
    const auto wanted = [&](const char* table) { return tables.empty() || tables.count(table); };
    const std::string pack = "/tmp/vorla-bench-present-" + std::to_string(getpid()) + ".dat";
    MakePack(pack);
    for (const Size size : Sizes)
        MakePack(FilledPack(pack, size.width, size.height), size.width, size.height);

    if (wanted("window")) WindowTable(pack, frames);
    if (wanted("wayland")) WaylandTable(pack, frames);
    if (wanted("memory")) TwoOutputsMemory(pack, 20);
    if (wanted("full")) FullScreenTable(argv[0], pack, frames);
    std::remove(pack.c_str());
    for (const Size size : Sizes)
        std::remove(FilledPack(pack, size.width, size.height).c_str());
    return 0;
}
