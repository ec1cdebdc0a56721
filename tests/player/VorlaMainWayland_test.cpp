// The show on a Wayland desktop, as a native client of a private headless sway (no X server):
// the full screen on one output and on two of different sizes, the overlay that swayidle
// starts over the user's windows, the animated wallpaper under them, and the ways a show ends.
#include "InstalledPlayer.h"
#include "tests/support/ChildRun.h"
#include "tests/support/HeadlessSway.h"
#include "tests/support/SdlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// How long a test waits for what it looks for (a lit output, a key's effect, an ending) before
// it takes it for a hang: a software compositor, its screenshots and a sanitizer build of the
// show share two loaded cores in a slow run.
constexpr int HangMs = 60000;

// Where a series of screenshots showed something not black on the middle row (the first
// picture grows from there): its first and last lit column.
struct LitSpan {
    int left = 1 << 30, right = -1;
    void Add(const Screenshot& shot) {
        for (int x = 0; x < shot.Width; ++x) {
            if (shot.At(x, shot.Height / 2) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    bool operator==(const LitSpan&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LitSpan& span) {
    return out << "columns " << span.left << ".." << span.right;
}

size_t Hash(const Screenshot& shot, int x, int y, int width, int height) {
    size_t hash = 0;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            hash = hash * 1000003u + shot.At(column, row);
    return hash;
}

// A running process of `program`; -1 when there is none.
pid_t ProcessOf(const std::string& program) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (!error && target == program && Alive(std::stoi(name))) return std::stoi(name);
    }
    return -1;
}

class OnSway : public Installed {
  public:
    std::unique_ptr<HeadlessSway> sway;

    void SetUp() override {
        Installed::SetUp();
        // Every index of every picture above 0, so that the whole picture area lights up.
        std::vector<RawRecord> pictures;
        for (int i = 0; i < 3; ++i)
            pictures.push_back(PatternRecord(640, 480, [i](int32_t x, int32_t y) {
                return 1 + (x / 3 + y / 5 + 50 * i) % 255;
            }));
        WritePack(data + "data.dat", pictures);
    }
    void StartSway(const std::vector<std::string>& config = {
                       "output HEADLESS-1 resolution 1920x1080", BlackBackground}) {
        sway = std::make_unique<HeadlessSway>(config);
        ASSERT_TRUE(sway->Running()) << "headless sway did not start";
    }
    EnvChanges WaylandEnv() {
        EnvChanges env = Env(sway->Env());
        env.emplace("SDL_VIDEODRIVER", Unset);
        return env;
    }
    pid_t StartShow(const std::vector<std::string>& args = {}) { return Start(WaylandEnv(), args); }
    // Screenshots of `output` until `done` says the lit span gathered so far is complete; the
    // span.
    LitSpan LitUntil(const std::string& output, const std::function<bool(const LitSpan&)>& done) {
        LitSpan span;
        WaitFor(
            [&] {
                Screenshot shot;
                if (sway->Shoot(output, shot)) span.Add(shot);
                return done(span);
            },
            HangMs);
        return span;
    }
    // True once two screenshots of the area differ.
    bool Animates(const std::string& output, int x, int y, int width, int height) {
        Screenshot first;
        if (!sway->Shoot(output, first)) return false;
        const size_t before = Hash(first, x, y, width, height);
        return WaitFor(
            [&] {
                Screenshot later;
                return sway->Shoot(output, later) && Hash(later, x, y, width, height) != before;
            },
            HangMs);
    }
    // Milliseconds from now until `pid` has ended; -1 when it has not within HangMs.
    static long long EndsWithin(pid_t pid) {
        const auto asked = std::chrono::steady_clock::now();
        if (!WaitFor([&] { return !Alive(pid); }, HangMs)) return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - asked)
            .count();
    }
    void Stop(pid_t pid) {
        if (pid > 0 && Alive(pid)) kill(pid, SIGKILL);
        if (pid > 0) WaitChild(pid, 5000);
    }
};

// The columns of a 640 x 480 picture on an output: as high as the output, as wide in
// proportion, centred between black bars.
LitSpan PictureColumns(int width, int height) {
    const int pictureWidth = height * 4 / 3;
    return {(width - pictureWidth) / 2, (width + pictureWidth) / 2 - 1};
}

TEST_F(OnSway, TheFullScreenFillsTheOutputAndItsColoursFlow) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    const pid_t pid = StartShow({"log"});
    ASSERT_GT(pid, 0);
    const LitSpan expected = PictureColumns(1920, 1080);
    const LitSpan lit =
        LitUntil("HEADLESS-1", [&](const LitSpan& span) { return span == expected; });
    EXPECT_EQ(lit, expected) << ReadFile(output);
    EXPECT_TRUE(Animates("HEADLESS-1", 900, 500, 120, 80)) << "the colours stand still";
    for (const char* line : {"Display: Wayland (WAYLAND_DISPLAY is set)",
                             "Wayland output HEADLESS-1: 1920 x 1080 pixels, scale 1"})
        EXPECT_NE(Log().find(line), std::string::npos) << line << " in\n" << Log();
    kill(pid, SIGTERM);
    const long long took = EndsWithin(pid);
    const int status = WaitChild(pid, 5000);
    Stop(pid);
    ASSERT_GE(took, 0) << "SIGTERM did not end the show\n" << ReadFile(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    EXPECT_NE(Setting("PicRndState").find('X'), std::string::npos);
}

TEST_F(OnSway, ArrowKeysChangeTheSpeedAndAnyOtherKeyEndsTheShow) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    sway->Keyboard();
    const pid_t pid = StartShow({"log", "--delay", "20"});
    ASSERT_GT(pid, 0);
    ASSERT_GT(LitUntil("HEADLESS-1", [](const LitSpan& span) { return span.right > 0; }).right, 0)
        << ReadFile(output);
    // 20 ms, faster by a tenth, slower by a tenth, and back to the standard speed (the trace
    // ends its lines as its readers' editors expect, with CR LF).
    ASSERT_TRUE(sway->Type({"-k", "Up", "-k", "Down", "-k", "Home"}));
    const std::string steps = "Frame delay 18 ms\r\nFrame delay 19 ms\r\nFrame delay 17 ms\r\n";
    EXPECT_TRUE(WaitFor([&] { return Log().find(steps) != std::string::npos; }, HangMs)) << Log();
    EXPECT_TRUE(Alive(pid));
    ASSERT_TRUE(sway->Type({"a"}));
    const long long took = EndsWithin(pid);
    int status = WaitChild(pid, 5000);
    Stop(pid);
    ASSERT_GE(took, 0) << "the key did not end the show\n" << ReadFile(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    EXPECT_NE(Setting("PicRndState").find('X'), std::string::npos) << Setting("PicRndState");
}

TEST_F(OnSway, TwoOutputsOfDifferentSizesAreBothFilledAndSharp) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    ASSERT_TRUE(sway->Msg({"create_output"}));
    ASSERT_TRUE(sway->Msg({"output", "HEADLESS-2", "resolution", "1280x720", "scale", "2"}));
    const pid_t pid = StartShow();
    ASSERT_GT(pid, 0);
    for (const auto& [name, width, height] :
         {std::tuple{"HEADLESS-1", 1920, 1080}, std::tuple{"HEADLESS-2", 1280, 720}}) {
        const LitSpan expected = PictureColumns(width, height);
        EXPECT_EQ(LitUntil(name, [&](const LitSpan& span) { return span == expected; }), expected)
            << name << "\n"
            << ReadFile(output);
    }
    kill(pid, SIGTERM);
    EXPECT_GE(EndsWithin(pid), 0);
    Stop(pid);
}

TEST_F(OnSway, AScaledOutputIsDrawnAtItsDevicePixels) {
    ASSERT_NO_FATAL_FAILURE(
        StartSway({"output HEADLESS-1 resolution 1280x720 scale 2", BlackBackground}));
    const pid_t pid = StartShow({"log"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("Wayland output") != std::string::npos; }, HangMs))
        << ReadFile(output);
    EXPECT_NE(Log().find("Wayland output HEADLESS-1: 1280 x 720 pixels, scale 2"),
              std::string::npos)
        << Log();
    kill(pid, SIGTERM);
    EXPECT_GE(EndsWithin(pid), 0);
    Stop(pid);
}

// The front-end's show (/s) is the same native client: it runs the player beside it.
TEST_F(OnSway, TheFrontEndsShowIsAWaylandClientToo) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    std::filesystem::copy_file(VorlaRunPath(), data + "VorlaRun");
    const pid_t pid = StartChild({data + "VorlaRun", "/s"}, WaylandEnv(), output);
    ASSERT_GT(pid, 0);
    const LitSpan expected = PictureColumns(1920, 1080);
    EXPECT_EQ(LitUntil("HEADLESS-1", [&](const LitSpan& span) { return span == expected; }),
              expected)
        << ReadFile(output);
    kill(pid, SIGTERM);
    EXPECT_GE(EndsWithin(pid), 0);
    Stop(pid);
    EXPECT_EQ(ProcessOf(player), -1) << "the player outlived the front-end";
}

// The compositor changes the output's size under the show: the show follows; it closes the
// show's window (as a window manager's "kill" does): the show ends.
TEST_F(OnSway, ANewOutputSizeIsFollowedAndAClosedWindowEndsTheShow) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    const pid_t pid = StartShow();
    ASSERT_GT(pid, 0);
    ASSERT_GT(LitUntil("HEADLESS-1", [](const LitSpan& span) { return span.right > 0; }).right, 0)
        << ReadFile(output);
    ASSERT_TRUE(sway->Msg({"output", "HEADLESS-1", "resolution", "1600x900"}));
    const LitSpan expected = PictureColumns(1600, 900);
    EXPECT_EQ(LitUntil("HEADLESS-1", [&](const LitSpan& span) { return span == expected; }),
              expected)
        << ReadFile(output);
    EXPECT_TRUE(Alive(pid));
    ASSERT_TRUE(sway->Msg({"[app_id=\"vorlatic-effect\"]", "kill"}));
    EXPECT_GE(EndsWithin(pid), 0) << "the show outlived its window";
    Stop(pid);
}

TEST_F(OnSway, TheCompositorGoingAwayEndsTheShowAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    const pid_t pid = StartShow();
    ASSERT_GT(pid, 0);
    ASSERT_GT(LitUntil("HEADLESS-1", [](const LitSpan& span) { return span.right > 0; }).right, 0)
        << ReadFile(output);
    kill(sway->CompositorPid(), SIGKILL);
    const long long took = EndsWithin(pid);
    const int status = WaitChild(pid, 5000);
    Stop(pid);
    ASSERT_GE(took, 0) << "the show outlived its compositor\n" << ReadFile(output);
    // The show notices the lost connection when it next pumps the display, not when some later
    // timer or picture change comes round: far inside this bound, which only a hang can miss.
    EXPECT_LE(took, 5000) << "the show took " << took << " ms to notice";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
}

TEST_F(OnSway, AMissingCompositorIsSaidInOneLine) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    EnvChanges env = WaylandEnv();
    env["WAYLAND_DISPLAY"] = "wayland-77";
    const int status = WaitChild(Start(env), HangMs);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_NE(ReadFile(output).find("cannot connect to the Wayland display \"wayland-77\""),
              std::string::npos)
        << ReadFile(output);
}

// --x11 keeps the full screen on SDL, and SDL keeps the user's own SDL_VIDEODRIVER:
// sdl12-compat then shows through SDL 2's Wayland driver; classic SDL has none and says so.
TEST_F(OnSway, X11ByHandKeepsTheUsersOwnSdlDriver) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    EnvChanges env = WaylandEnv();
    env["SDL_VIDEODRIVER"] = "wayland";
    const pid_t pid = Start(env, {"--x11", "log"});
    ASSERT_GT(pid, 0);
    if (MappedSdl(getpid()).find("sdl12-compat") != std::string::npos) {
        EXPECT_TRUE(WaitFor(
            [&] { return Log().find("Video driver: wayland") != std::string::npos; }, HangMs))
            << Log() << ReadFile(output);
        kill(pid, SIGTERM);
        EXPECT_GE(EndsWithin(pid), 0);
        Stop(pid);
    } else {
        const int status = WaitChild(pid, HangMs);
        Stop(pid);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_NE(ReadFile(output).find("cannot open the screen: No available video device"),
                  std::string::npos)
            << ReadFile(output);
    }
    EXPECT_NE(Log().find("Display: X11 (--x11)"), std::string::npos) << Log();
}

// The user's other program: a window of one colour, 640 x 480 in the middle of the output (the
// compositor's rule floats it), that notes the keys it receives.
class OtherWindow {
  public:
    OtherWindow(const HeadlessSway& sway, const std::string& log) : log_(log) {
        pid_ = StartChild({HelperPath("wayland_window"), "3366cc"}, sway.Env(), log);
        ready_ = WaitFor([&] { return ReadFile(log).find("ready") != std::string::npos; }, HangMs);
    }
    ~OtherWindow() {
        kill(pid_, SIGTERM);
        WaitChild(pid_, 5000);
    }
    bool Ready() const { return ready_; }
    bool Alive() const { return ::Alive(pid_); }
    bool Shown(const Screenshot& shot) const { return shot.At(960, 540) == Colour; }
    std::string Log() const { return ReadFile(log_); }
    static constexpr uint32_t Colour = 0x3366cc;

  private:
    std::string log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

TEST_F(OnSway, SwayidleStartsTheOverlayOverAWindowAndAKeyEndsItLeavingTheWindowAlone) {
    ASSERT_NO_FATAL_FAILURE(StartSway());
    sway->Keyboard();
    OtherWindow window(*sway, temp.Path() + "/window.txt");
    ASSERT_TRUE(window.Ready()) << window.Log();
    Screenshot shot;
    ASSERT_TRUE(
        WaitFor([&] { return sway->Shoot("HEADLESS-1", shot) && window.Shown(shot); }, HangMs));

    const pid_t idle = StartChild(
        {"/usr/bin/swayidle", "-w", "timeout", "1", player + " --overlay"}, WaylandEnv(), output);
    ASSERT_GT(idle, 0);
    pid_t show = -1;
    ASSERT_TRUE(WaitFor([&] { return (show = ProcessOf(player)) > 0; }, HangMs))
        << ReadFile(output);
    // The key below is for the overlay: it waits until the overlay covers the window.
    ASSERT_TRUE(
        WaitFor([&] { return sway->Shoot("HEADLESS-1", shot) && !window.Shown(shot); }, HangMs))
        << ReadFile(output);
    // No second start a second after the key: swayidle goes first. It reads a SIGTERM only
    // once the command it waits for has ended, so the stop cannot wait.
    kill(idle, SIGKILL);
    WaitChild(idle, 5000);
    ASSERT_TRUE(sway->Type({"a"}));
    EXPECT_GE(EndsWithin(show), 0) << "the key did not end the overlay\n" << ReadFile(output);
    Stop(show);

    EXPECT_TRUE(window.Alive());
    EXPECT_TRUE(
        WaitFor([&] { return sway->Shoot("HEADLESS-1", shot) && window.Shown(shot); }, HangMs))
        << "the window did not come back";
    EXPECT_EQ(window.Log().find("key"), std::string::npos) << "the overlay let the key through";
    EXPECT_NE(Setting("PicRndState").find('X'), std::string::npos);
}

TEST_F(OnSway, TheBackgroundAnimatesUnderAWindowThatKeepsTheKeys) {
    // No swaybg: the show is the wallpaper.
    ASSERT_NO_FATAL_FAILURE(StartSway({"output HEADLESS-1 resolution 1920x1080"}));
    sway->Keyboard();
    OtherWindow window(*sway, temp.Path() + "/window.txt");
    ASSERT_TRUE(window.Ready()) << window.Log();
    const pid_t pid = StartShow({"--background"});
    ASSERT_GT(pid, 0);
    // Beside the window, on the middle rows where the first picture appears, the wallpaper's
    // colours flow; the window stays on top.
    EXPECT_TRUE(Animates("HEADLESS-1", 300, 500, 200, 80)) << ReadFile(output);
    Screenshot shot;
    EXPECT_TRUE(
        WaitFor([&] { return sway->Shoot("HEADLESS-1", shot) && window.Shown(shot); }, HangMs));
    ASSERT_TRUE(sway->Type({"a"}));
    EXPECT_TRUE(WaitFor([&] { return window.Log().find("key 0x61") != std::string::npos; }, HangMs))
        << window.Log();
    EXPECT_TRUE(Alive(pid)) << "a key ended the wallpaper";
    kill(pid, SIGTERM);
    EXPECT_GE(EndsWithin(pid), 0);
    Stop(pid);
}

// A compositor without the layer shell: weston's headless backend, as an ordinary user.
TEST_F(OnSway, WithoutTheLayerShellTheOverlaySaysSoAndEndsWith2) {
    TempDir runtime;
    chmod(runtime.Path().c_str(), 0700);
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(runtime.Path().c_str(), NobodyId, NobodyId), 0);
        argv = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    }
    argv.insert(argv.end(), {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=" + runtime.Path(),
                             "XDG_RUNTIME_DIR=" + runtime.Path(), "/usr/bin/weston",
                             "--backend=headless-backend.so", "--socket=wayland-3", "--no-config"});
    const pid_t weston = StartChild(argv, {}, temp.Path() + "/weston.txt");
    ASSERT_GT(weston, 0);
    const bool up = WaitFor([&] { return FileExists(runtime.Path() + "/wayland-3.lock"); }, HangMs);
    EnvChanges env = Env({{"XDG_RUNTIME_DIR", runtime.Path()},
                          {"WAYLAND_DISPLAY", "wayland-3"},
                          {"DISPLAY", Unset}});
    const int status = up ? WaitChild(Start(env, {"--overlay"}), HangMs) : -1;
    kill(weston, SIGTERM);
    WaitChild(weston, 5000);
    ASSERT_TRUE(up) << ReadFile(temp.Path() + "/weston.txt");
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << ReadFile(output);
    EXPECT_EQ(ReadFile(output),
              "VorlaMain: the Wayland compositor offers no layer shell (zwlr_layer_shell_v1), "
              "which --overlay and --background need\n");
}

} // namespace
