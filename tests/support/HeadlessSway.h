// HeadlessSway: a private sway compositor without a screen (wlroots' headless backend and
// software renderer), for the tests of the show on a Wayland desktop, with its tools: swaymsg
// to add and change outputs, grim for screenshots, wtype for keys.
//
// sway refuses to run as root, so a root test run starts it as the account "nobody", in a
// runtime folder of that account's own; the test's own clients reach its socket as root may.
// No input devices exist: a long-lived wtype stands in for a plugged-in keyboard (Keyboard), so
// that clients hold a keyboard before the keys a test types arrive.
//
//   HeadlessSway sway({"output HEADLESS-1 resolution 1920x1080", BlackBackground});
//   ASSERT_TRUE(sway.Running());
//   StartChild({player}, sway.Env());
//   Screenshot shot;
//   ASSERT_TRUE(sway.Shoot("HEADLESS-1", shot));
#pragma once

#include "tests/support/TestKit.h"

#include <pwd.h>

#include <cstdio>
#include <glob.h>

// An output's pixels as grim saw them, 0x00RRGGBB, row after row.
struct Screenshot {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// A config line that makes the desktop black where no client draws (through swaybg, a
// background-layer client of its own), so that only the show lights pixels up.
constexpr const char* BlackBackground = "output * bg #000000 solid_color";

class HeadlessSway {
  public:
    explicit HeadlessSway(const std::vector<std::string>& config);
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    bool Running() const { return !socket_.empty() && !ipc_.empty(); }
    // What a client needs to reach it: XDG_RUNTIME_DIR and WAYLAND_DISPLAY, and no X server.
    EnvChanges Env() const {
        return {{"XDG_RUNTIME_DIR", runtime_},
                {"WAYLAND_DISPLAY", socket_},
                {"DISPLAY", Unset},
                {"SWAYSOCK", ipc_}};
    }
    const std::string& RuntimeDir() const { return runtime_; }
    // The compositor itself (not runuser's process), for a test that kills it.
    pid_t CompositorPid() const;
    // swaymsg with `arguments`; true when it succeeded.
    bool Msg(const std::vector<std::string>& arguments) const {
        return Run({"/usr/bin/swaymsg", "-s", ipc_}, arguments);
    }
    // wtype with `arguments` (keys to type); true when it succeeded.
    bool Type(const std::vector<std::string>& arguments) const {
        return Run({"/usr/bin/wtype"}, arguments);
    }
    // Plugs in a keyboard that stays until the compositor ends.
    void Keyboard() {
        if (keyboard_ < 0) keyboard_ = StartChild({"/usr/bin/wtype", "-s", "3600000", "x"}, Env());
    }
    bool Shoot(const std::string& output, Screenshot& shot) const;

  private:
    bool Run(std::vector<std::string> argv, const std::vector<std::string>& arguments) const {
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const int status = WaitChild(StartChild(argv, Env(), "/dev/null"), 20000);
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    TempDir temp_;
    std::string runtime_ = temp_.Path() + "/runtime";
    std::string socket_, ipc_;
    pid_t pid_ = -1, keyboard_ = -1;
};

namespace headless_sway {

inline std::string FirstMatch(const std::string& pattern) {
    glob_t found{};
    std::string path;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

} // namespace headless_sway

inline HeadlessSway::HeadlessSway(const std::vector<std::string>& config) {
    std::filesystem::create_directories(runtime_);
    std::ofstream file(runtime_ + "/config");
    file << "xwayland disable\ndefault_border none\n"
         << "for_window [app_id=\"vorlatic-effect-window\"] floating enable\n";
    for (const std::string& line : config)
        file << line << "\n";
    file.close();
    chmod(temp_.Path().c_str(), 0755);
    chmod(runtime_.c_str(), 0700);
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        const passwd* user = getpwnam("nobody");
        if (user == nullptr) return;
        chown(runtime_.c_str(), user->pw_uid, user->pw_gid);
        chown((runtime_ + "/config").c_str(), user->pw_uid, user->pw_gid);
        argv = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    }
    argv.insert(argv.end(),
                {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=" + runtime_,
                 "XDG_RUNTIME_DIR=" + runtime_, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                 "WLR_LIBINPUT_NO_DEVICES=1", "/usr/bin/sway", "-c", runtime_ + "/config"});
    pid_ = StartChild(argv, {}, temp_.Path() + "/sway.log");
    // Ready once both sockets are there and the compositor answers on its own.
    WaitFor(
        [&] {
            socket_ = headless_sway::FirstMatch(runtime_ + "/wayland-[0-9]");
            ipc_ = headless_sway::FirstMatch(runtime_ + "/sway-ipc.*.sock");
            return !socket_.empty() && !ipc_.empty() && Msg({"-t", "get_version"});
        },
        60000);
    if (!socket_.empty()) socket_ = socket_.substr(socket_.rfind('/') + 1);
    if (!Msg({"-t", "get_version"})) socket_.clear();
}

inline HeadlessSway::~HeadlessSway() {
    if (keyboard_ > 0) {
        kill(keyboard_, SIGTERM);
        WaitChild(keyboard_, 5000);
    }
    if (pid_ > 0) {
        // The compositor itself: runuser ends with it (a SIGTERM to runuser would wait 2 s
        // before it kills the compositor).
        const pid_t compositor = CompositorPid();
        kill(compositor > 0 ? compositor : pid_, SIGTERM);
        if (WaitChild(pid_, 5000) == -1) {
            kill(pid_, SIGKILL);
            WaitChild(pid_, 5000);
        }
    }
}

inline pid_t HeadlessSway::CompositorPid() const {
    if (geteuid() != 0) return pid_;
    // runuser's child (env then execs sway in the same process).
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

inline bool HeadlessSway::Shoot(const std::string& output, Screenshot& shot) const {
    const std::string path = temp_.Path() + "/shot.ppm";
    if (!Run({"/usr/bin/grim", "-t", "ppm", "-o", output}, {path})) return false;
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    file >> magic >> shot.Width >> shot.Height >> maximum;
    file.get();
    if (magic != "P6" || maximum != 255 || shot.Width <= 0 || shot.Height <= 0) return false;
    std::vector<unsigned char> bytes(size_t(shot.Width) * size_t(shot.Height) * 3);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) return false;
    shot.Pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < shot.Pixels.size(); ++i)
        shot.Pixels[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 |
                         uint32_t(bytes[3 * i + 2]);
    return true;
}
