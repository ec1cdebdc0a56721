// The rig of the desktop tests: a private X server, the real xscreensaver daemon on it (as an
// ordinary user when the tests run as root, since the daemon runs no hack as root), the hack
// installed into a fresh prefix, and what a client reads back of the screen.
#pragma once

#include "../support/TestKit.h"
#include "InstalledPlayer.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "tests/support/PackFixtures.h"

#include <gtest/gtest.h>
#include <pwd.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>

// The account that runs the daemon when the tests run as root.
inline constexpr const char* HackUser = "nobody";

inline void GiveTo(const std::string& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
    if (!std::filesystem::is_directory(path)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
}

// First and last pixel of a line of the window that is not black, gathered over `ms`
// milliseconds (the palette starts black and fills in); first > last when none was lit.
struct Span {
    int first = 1 << 30;
    int last = -1;
    void Add(const Span& more) {
        first = std::min(first, more.first);
        last = std::max(last, more.last);
    }
};

// Along a line of `length` pixels from (x, y), across when `across`, else down.
inline Span LitLine(const std::string& displayName, Window window, int x, int y, int length,
                    bool across, int ms) {
    Span span;
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return span;
    const unsigned width = unsigned(across ? length : 1), height = unsigned(across ? 1 : length);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
        if (image != nullptr) {
            for (int i = 0; i < length; ++i) {
                if ((XGetPixel(image, across ? i : 0, across ? 0 : i) & 0xFFFFFF) == 0) continue;
                span.first = std::min(span.first, i);
                span.last = std::max(span.last, i);
            }
            XDestroyImage(image);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    XCloseDisplay(display);
    return span;
}

// Along row y of a window `width` columns wide.
inline Span LitColumns(const std::string& displayName, Window window, int width, int y, int ms) {
    return LitLine(displayName, window, 0, y, width, true, ms);
}

// Along row y, gathered until what lit so far satisfies `done`, however long the show takes to
// start (a minute only for a hang).
template <class Done>
Span LitColumnsUntil(const std::string& displayName, Window window, int width, int y, Done done) {
    Span span;
    WaitFor(
        [&] {
            span.Add(LitColumns(displayName, window, width, y, 0));
            return done(span);
        },
        60000);
    return span;
}

// Down column x of a window `height` rows high.
inline Span LitRows(const std::string& displayName, Window window, int height, int x, int ms) {
    return LitLine(displayName, window, x, 0, height, false, ms);
}

class DesktopShow : public ::testing::Test {
  public:
    TempDir temp;
    std::string home = temp.Path() + "/home";
    std::string settings = home + "/.config/vorlatic-effect";
    std::string data = temp.Path() + "/data/";
    std::string output = temp.Path() + "/output.txt";
    std::string hack = std::string(VORLA_BUILD_DIR) + "/player/VorlaMain";

    void SetUp() override {
        std::filesystem::create_directories(settings);
        std::filesystem::create_directories(data);
        // Ramps that light every column of the picture from its first row on.
        std::vector<RawRecord> pictures;
        for (int i = 0; i < 3; ++i)
            pictures.push_back(PatternRecord(640, 480, [i](int32_t x, int32_t y) {
                return 1 + (x / 3 + y / 5 + 50 * i) % 255;
            }));
        WritePack(data + "data.dat", pictures);
        setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", data);
        unsetenv("VORLA_SETTINGS_DIR");
        ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
        if (geteuid() == 0) {
            const passwd* user = getpwnam(HackUser);
            ASSERT_NE(user, nullptr);
            GiveTo(home, user->pw_uid, user->pw_gid);
        }
    }

    // Starts argv with only the variables given: a daemon's environment holds no
    // VORLA_SETTINGS_DIR and no XDG_CONFIG_HOME, so the settings come through HOME. Run as root,
    // the daemon itself goes to HackUser; the show alone may stay, so that its pid is its own.
    pid_t StartClean(const std::vector<std::string>& argv, const EnvChanges& env,
                     const std::string& log, bool asHackUser = false) {
        std::vector<std::string> full;
        if (asHackUser && geteuid() == 0) full = {"/usr/sbin/runuser", "-u", HackUser, "--"};
        full.insert(full.end(), {"/usr/bin/env", "-i", "HOME=" + home, "PATH=/usr/bin:/bin",
                                 "ASAN_OPTIONS=detect_leaks=0"});
        // The SDL library of this run (sdl12-compat's folder) reaches the show.
        if (const char* libraries = std::getenv("LD_LIBRARY_PATH"))
            full.push_back(std::string("LD_LIBRARY_PATH=") + libraries);
        for (const auto& [name, value] : env)
            full.push_back(name + "=" + value);
        full.insert(full.end(), argv.begin(), argv.end());
        return StartChild(full, {}, log);
    }

    std::string Setting(const std::string& name) {
        setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
        std::string value = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, name, "<none>");
        unsetenv("VORLA_SETTINGS_DIR");
        return value;
    }
};

// The real xscreensaver daemon on a private server, with the hack installed by cmake --install
// into a fresh prefix as its only program.
class UnderXScreenSaver : public DesktopShow {
  public:
    std::string log = temp.Path() + "/xscreensaver.log";
    std::string prefix = temp.Path() + "/prefix";
    pid_t daemon = -1;
    std::string hackArguments = "--root";
    std::string moreSettings; // more lines for ~/.xscreensaver

    void SetUp() override {
        DesktopShow::SetUp();
        // $VORLA_TEST_HACK runs the same checks on a hack installed otherwise (the .deb's).
        const char* installed = std::getenv("VORLA_TEST_HACK");
        if (installed != nullptr && *installed != '\0') {
            hack = installed;
            return;
        }
        const int status = WaitChild(
            StartChild({"/usr/bin/env", "cmake", "--install", VORLA_BUILD_DIR, "--prefix", prefix},
                       {}, output),
            60000);
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << ReadFile(output);
        hack = prefix + "/libexec/xscreensaver/vorlatic-effect";
    }
    // "InstFolder" was its only setting.
    void UseInstalledPictures() {
        ASSERT_TRUE(std::filesystem::remove(settings + "/HKEY_LOCAL_MACHINE.reg"));
    }

    std::unique_ptr<Xvfb> server;

    // The daemon ends while its server still runs, so that none of its helpers outlives it.
    void TearDown() override {
        if (daemon > 0) {
            Command("-exit");
            kill(daemon, SIGTERM);
            WaitChild(daemon, 5000);
        }
        server.reset();
    }

    // A private server of `screen` (and `more` server arguments), with the daemon on it.
    void StartDaemon(const std::string& screen, const std::vector<std::string>& more = {}) {
        server = std::make_unique<Xvfb>(screen, more);
        ASSERT_TRUE(server->Running());
        std::ofstream(home + "/.xscreensaver")
            << "mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nsplash: False\n"
               "fade: False\nunfade: False\n"
            << moreSettings << "programs: \\\n  " << hack << " " << hackArguments << " \\n\\\n\n";
        if (geteuid() == 0)
            GiveTo(home + "/.xscreensaver", getpwnam(HackUser)->pw_uid, getpwnam(HackUser)->pw_gid);
        daemon = StartClean({"/usr/bin/xscreensaver", "-no-splash", "-verbose"},
                            {{"DISPLAY", server->Display()}}, log, true);
        ASSERT_GT(daemon, 0);
    }
    bool Command(const std::string& what) {
        const int status = WaitChild(StartClean({"/usr/bin/xscreensaver-command", what},
                                                {{"DISPLAY", server->Display()}},
                                                temp.Path() + "/command.txt", true),
                                     10000);
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The hacks the daemon started, by pid, from its log.
    std::vector<pid_t> Hacks() {
        std::vector<pid_t> pids;
        const std::string text = ReadFile(log);
        const std::regex forked("forked \"" + hack + " " + hackArguments + "\" in pid ([0-9]+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), forked);
             it != std::sregex_iterator(); ++it)
            pids.push_back(pid_t(std::stoi((*it)[1])));
        return pids;
    }
    void Activate(size_t hacks) {
        // The daemon answers once it is up.
        ASSERT_TRUE(WaitFor([&] { return Command("-activate"); }, 20000)) << ReadFile(log);
        ASSERT_TRUE(WaitFor([&] { return Hacks().size() >= hacks; }, 20000)) << ReadFile(log);
    }
};
