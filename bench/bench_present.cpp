// Presentation benchmark: what drawing the show into a screen-saver daemon's window costs per
// frame at the window's own size, against SDL's own 8-bit palette upload of that size.
//
// For 640 x 480, 1920 x 1080 and 3840 x 2160 it starts a private Xvfb (24 bits), makes a
// window of the whole screen as a daemon would, and runs the show in it (sequencer step and
// palette step with its upload, no sleep): the player's CPU per frame and the X server's. In
// the same run and window, the baseline: a bare SDL 8-bit surface of that size whose physical
// palette is uploaded once per frame. Target: show / baseline at most 1 at every size. It also
// prints the time to rescale one band of changed rows and the memory held per picture.
//   build/bench/bench/bench_present [frames per size, default 600]
#include "BenchTiming.h"
#include "framework/runtime/Lifecycle.h"
#include "player/LocalCache.h"
#include "player/MainShow.h"
#include "player/MainUnit.h"
#include "player/PlayerState.h"
#include "player/SDL.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// User plus system time of another process, in seconds.
double ProcessCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    return fields.size() > 12
               ? double(std::stoll(fields[11]) + std::stoll(fields[12])) / sysconf(_SC_CLK_TCK)
               : 0;
}

// Xvfb of one screen "WxHx24" on a free display, which becomes $DISPLAY; its pid, or -1.
pid_t StartXvfb(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd,   "-screen", "0",
                                     screen,          "-nolisten",  "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    pollfd wait{fds[0], POLLIN, 0};
    char number[16] = {};
    if (pid > 0 && poll(&wait, 1, 10000) > 0 && read(fds[0], number, sizeof number - 1) > 0)
        setenv("DISPLAY", (":" + std::to_string(std::atoi(number))).c_str(), 1);
    else
        pid = -1;
    close(fds[0]);
    return pid;
}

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
};

Cost ShowInWindow(unsigned long window, pid_t server, int frames) {
    Player = Qplayer{};
    Player.FrameDelay = 17;
    Player.FirstPicture = true;
    Player.Screen.Host = window;
    SeqInit();
    PalInit();
    Cost cost{0, 0};
    if (!OpenScreen()) {
        std::fprintf(stderr, "bench_present: no screen: %s\n", SD_LastError.c_str());
        return cost;
    }
    BlankScreen();
    CacheSetSeed(1);
    const double cpu0 = CpuSeconds(), x0 = ProcessCpu(server);
    for (int i = 0; i < frames; ++i) {
        SeqStep();
        PalStep();
    }
    cost = {(CpuSeconds() - cpu0) / frames, (ProcessCpu(server) - x0) / frames};
    SeqDone();
    SD_ScreenDone();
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

} // namespace

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    const std::string pack = "/tmp/vorla-bench-present-" + std::to_string(getpid()) + ".dat";
    MakePack(pack);
    if (!CacheLoad(pack)) return 1;
    SD_Init(Player.Screen);

    struct Size {
        int width, height;
    };
    std::printf("%d frames per size, window mode on Xvfb 24-bit; CPU per frame in ms\n", frames);
    std::printf("%-11s %12s %12s %12s %12s %10s %14s\n", "size", "show client", "show X",
                "SDL client", "SDL X", "show/SDL", "band rescale");
    for (const Size size : {Size{640, 480}, Size{1920, 1080}, Size{3840, 2160}}) {
        const std::string geometry =
            std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
        const pid_t server = StartXvfb(geometry);
        Display* display = server > 0 ? XOpenDisplay(nullptr) : nullptr;
        for (int retry = 0; display == nullptr && server > 0 && retry < 20; ++retry) {
            usleep(100000);
            display = XOpenDisplay(nullptr);
        }
        if (display == nullptr) {
            std::fprintf(stderr, "bench_present: Xvfb %s did not start\n", geometry.c_str());
            return 1;
        }
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(size.width),
                                unsigned(size.height), 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);

        const Cost show = ShowInWindow(window, server, frames);
        const Cost sdl = SdlUploadOnly(window, size.width, size.height, server, frames);

        // One frame's typical reveal: 4 source rows newly uncovered.
        Qscale scale;
        ScaleSetup(scale, 640, 480, size.width, size.height);
        std::vector<uint8_t> source(640 * 480, 77), out(size_t(size.width) * size_t(size.height));
        int32_t top = 0, rows = 0;
        ScaleRowsFor(scale, 238, 4, top, rows);
        const double band = TimeOf(
            [&] { ScaleRows(scale, source.data(), 640, out.data(), size.width, top, rows); });

        std::printf("%-11s %12.3f %12.3f %12.3f %12.3f %10.2f %11.3f ms\n",
                    (std::to_string(size.width) + "x" + std::to_string(size.height)).c_str(),
                    show.client * 1e3, show.server * 1e3, sdl.client * 1e3, sdl.server * 1e3,
                    (show.client + show.server) / (sdl.client + sdl.server), band * 1e3);
        if (size.width == 3840) {
            std::printf("memory at %dx%d: %d bytes per picture (pictures stay 640 x 480 x 8); "
                        "once per show: the index screen %d bytes, the 8-bit output %d bytes, "
                        "SDL's 32-bit image of it %d bytes\n",
                        size.width, size.height, 640 * 480, 640 * 480, size.width * size.height,
                        4 * size.width * size.height);
        }
        XCloseDisplay(display);
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    CacheFree();
    std::remove(pack.c_str());
    return 0;
}
