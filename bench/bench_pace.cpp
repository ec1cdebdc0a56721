// Pace benchmark: what the speed slider costs. The real VorlaMain plays a pack in a window of a
// private Xvfb (1600 x 1200 x 24, a lent window as a daemon's) at several frame delays, with
// --fps; after a warm-up it measures, over a number of seconds, the player's and the X server's
// share of one core and reads the frame rate the player draws in its corner. Baseline: the
// default speed (no --delay: the "FrameDelay" setting, 17 ms when unset). Target: the Fast end of
// xscreensaver's slider (--delay 1) at most 1.5 x the default's CPU (player plus X server), and
// no delay presenting more than 60 frames a second.
//   build/bench/bench/bench_pace [seconds per delay, default 10]
#include "BenchTiming.h"
#include "framework/runtime/Lifecycle.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "player/RateOverlay.h"
#include "tests/support/TestKit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Width = 1600, Height = 1200; // 4:3: the picture fills the window, no bars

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

// The rate the player draws ("58.8 fps"), read back from the window glyph by glyph; -1 when
// none can be read.
double ShownRate(Display* display, Window window) {
    const std::string longest = "9999.9 fps";
    const QrateBox box = RateBox(Width, Height, longest);
    XImage* image = XGetImage(display, window, box.Left, box.Top, unsigned(box.Width),
                              unsigned(box.Height), AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    const auto white = [&](int32_t x, int32_t y) {
        return (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
    };
    std::string text;
    for (size_t at = 0; at < longest.size(); ++at) {
        char found = 0;
        for (const char c : std::string("0123456789.")) {
            const std::string probe = std::string(at, ' ') + c;
            // Each font pixel is 2 x 2 output pixels; a character's cell is 8 pixels wide, after
            // a margin of 2. Its first output pixel stands for the font pixel.
            bool same = true;
            for (int32_t y = 2; y < 12 && same; y += 2)
                for (int32_t x = 2 + int32_t(at) * 8; x < 8 + int32_t(at) * 8 && same; x += 2)
                    same = RateInk(probe, x, y) == white(x, y);
            if (same) found = c;
        }
        if (found == 0) break;
        text += found;
    }
    XDestroyImage(image);
    return text.empty() ? -1 : std::atof(text.c_str());
}

struct Pace {
    double player = 0, server = 0; // share of one core
    double fps = -1;               // as the player shows it
};

// The player at `delay` (0: the default speed) for `seconds` after a warm-up.
Pace Measure(const TempDir& home, const std::string& display, pid_t server, Window window,
             Display* connection, int delay, double seconds) {
    const std::string player = std::string(VORLA_BUILD_DIR) + "/player/VorlaMain";
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    std::vector<std::string> argv{player, "--window-id", id, "--fps"};
    if (delay != 0) argv.insert(argv.end(), {"--delay", std::to_string(delay)});
    const pid_t pid = StartChild(argv, {{"DISPLAY", display}}, home.File("player.txt"));
    Pace pace;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    if (WaitChild(pid, 0) != -1) {
        std::fprintf(stderr, "bench_pace: the player ended: %s\n",
                     ReadFile(home.File("player.txt")).c_str());
        return pace;
    }
    const double wall0 = WallSeconds(), cpu0 = ProcessCpu(pid), x0 = ProcessCpu(server);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = WallSeconds() - wall0;
    pace.player = (ProcessCpu(pid) - cpu0) / wall;
    pace.server = (ProcessCpu(server) - x0) / wall;
    pace.fps = ShownRate(connection, window);
    kill(pid, SIGTERM);
    WaitChild(pid, 10000);
    return pace;
}

} // namespace

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 10;
    // A home of its own: no settings, pack or cache of the user's take part.
    TempDir home;
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(name, home.Path().c_str(), 1);
    setenv("VORLA_SETTINGS_DIR", home.File("settings").c_str(), 1);
    MakePack(home.File("data.dat"));
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", home.Path() + "/");

    Xvfb xvfb(std::to_string(Width) + "x" + std::to_string(Height) + "x24");
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    Display* display = xvfb.Running() ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        std::fprintf(stderr, "bench_pace: Xvfb did not start\n");
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, Width, Height, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    std::printf("VorlaMain in a %dx%d window of Xvfb, %.0f s per delay; share of one core\n", Width,
                Height, seconds);
    std::printf("%-14s %10s %10s %10s %12s\n", "delay", "fps shown", "player", "X server",
                "CPU / default");
    const Pace base = Measure(home, xvfb.Display(), xvfb.Pid(), window, display, 0, seconds);
    const double baseCpu = base.player + base.server;
    for (const int delay : {0, 1, 5, 10, 40}) {
        const Pace pace =
            delay == 0 ? base
                       : Measure(home, xvfb.Display(), xvfb.Pid(), window, display, delay, seconds);
        const std::string name = delay == 0 ? "default (17)" : std::to_string(delay) + " ms";
        std::printf("%-14s %10.1f %9.1f%% %9.1f%% %11.2fx\n", name.c_str(), pace.fps,
                    pace.player * 100, pace.server * 100,
                    baseCpu > 0 ? (pace.player + pace.server) / baseCpu : 0);
    }
    std::printf("target: 1 ms at most 1.50x the default; no delay above 60 fps\n");
    XCloseDisplay(display);
    return 0;
}
