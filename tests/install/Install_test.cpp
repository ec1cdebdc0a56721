// The install as a user or a package makes it: cmake --install of this build into a fresh
// prefix, the layout it leaves, and the installed programs as a desktop runs them, with
// nothing but HOME to find their settings and their own location to find the pictures.
#include "framework/settings/Common1.h"
#include "framework/settings/RegWrap.h"
#include "platform/XsConfig.h"
#include "tests/player/InstalledPlayer.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Exit status 0 within a minute; the program's output goes to `log`.
bool Succeeds(const std::vector<std::string>& argv, const std::string& log,
              const EnvChanges& env = {}) {
    const int status = WaitChild(StartChild(argv, env, log), 60000);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class InstallTree : public ::testing::Test {
  protected:
    TempDir temp;
    std::string prefix = temp.File("prefix with space");
    std::string home = temp.File("home");
    std::string log = temp.File("output.txt");

    void SetUp() override {
        ASSERT_TRUE(Succeeds(
            {"/usr/bin/env", "cmake", "--install", VORLA_BUILD_DIR, "--prefix", prefix}, log))
            << ReadFile(log);
        fs::create_directories(home);
        // The viewer of the trace: a stand-in that does nothing.
        fs::create_directories(temp.File("bin"));
        fs::create_symlink("/bin/true", temp.File("bin/xdg-open"));
    }
    std::string At(const std::string& path) const { return prefix + "/" + path; }
    // The environment mate-screensaver leaves a hack: no settings variables, only HOME.
    EnvChanges Desktop() const {
        return {{"HOME", home},
                {"VORLA_SETTINGS_DIR", Unset},
                {"XDG_CONFIG_HOME", Unset},
                {"PATH", temp.File("bin") + ":/usr/bin:/bin"},
                {"SDL_VIDEODRIVER", "dummy"},
                {"DISPLAY", Unset},
                {"ASAN_OPTIONS", "detect_leaks=0"}};
    }
};

TEST_F(InstallTree, LaysOutProgramsHackPicturesAndDescriptions) {
    for (const char* program : {"bin/VorlaMain", "bin/VorlaRun", "bin/vorlapack"}) {
        EXPECT_TRUE(fs::is_regular_file(At(program))) << program;
        EXPECT_EQ(access(At(program).c_str(), X_OK), 0) << program;
    }
    // The hack is a relative link, so the installed tree can move as a whole.
    const std::string hack = At("libexec/xscreensaver/vorlatic-effect");
    ASSERT_TRUE(fs::is_symlink(hack));
    EXPECT_EQ(fs::read_symlink(hack), "../../bin/VorlaMain");
    EXPECT_EQ(fs::canonical(hack), fs::canonical(At("bin/VorlaMain")));

    const std::string pack = ReadFile(At("share/vorlatic-effect/data.dat"));
    EXPECT_FALSE(pack.empty());
    EXPECT_TRUE(pack == ReadFile(std::string(VORLA_BUILD_DIR) + "/data/data.dat"))
        << "the installed pack is not the build's demo pack";

    const std::string xml = At("share/xscreensaver/config/vorlatic-effect.xml");
    EXPECT_TRUE(Succeeds({"/usr/bin/xmllint", "--noout", xml}, log)) << ReadFile(log);
    const std::string description = ReadFile(xml);
    for (const char* part : {"<screensaver name=\"vorlatic-effect\"", "<command arg=\"--root\"/>",
                             "arg=\"--delay %\"", "low=\"1\" high=\"40\" default=\"17\""})
        EXPECT_NE(description.find(part), std::string::npos) << part;

    const std::string theme = At("share/applications/screensavers/vorlatic-effect.desktop");
    EXPECT_TRUE(Succeeds({"/usr/bin/desktop-file-validate", theme}, log)) << ReadFile(log);
    EXPECT_NE(ReadFile(theme).find("\nCategories=Screensaver;\n"), std::string::npos);

    for (const char* page : {"man6/vorlatic-effect.6.gz", "man6/VorlaMain.6.gz",
                             "man1/VorlaRun.1.gz", "man1/vorlapack.1.gz"}) {
        // As lintian checks pages: every groff warning on, and none may come.
        fs::remove(log);
        EXPECT_TRUE(
            Succeeds({"/bin/sh", "-c", "man --warnings -E UTF-8 -l -Tutf8 -Z \"$1\" >/dev/null",
                      "sh", At(std::string("share/man/") + page)},
                     log, {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}}))
            << page;
        EXPECT_EQ(ReadFile(log), "") << page;
    }
    EXPECT_TRUE(fs::is_symlink(At("share/man/man6/VorlaMain.6.gz")));
}

// Each program as the desktop starts it: the player itself, the hack link that xscreensaver
// and MATE run, and the front-end's show switch, which starts the player beside it. With no
// "InstFolder", all of them play the installed demo pack and store their progress in
// ~/.config.
TEST_F(InstallTree, InstalledProgramsPlayTheInstalledPictures) {
    InstanceLock lock;
    const std::string settings = home + "/.config/vorlatic-effect";
    setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
    const struct {
        std::vector<std::string> argv;
        bool traced; // "log": the trace beside the program tells when the pack is loaded
    } cases[] = {
        {{At("bin/VorlaMain"), "log"}, true},
        {{At("libexec/xscreensaver/vorlatic-effect"), "log"}, true},
        {{At("bin/VorlaRun"), "/s"}, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WaitFor([] { return !SemExists(PlayerSemaphore); }, 120000))
            << "another player keeps running";
        fs::remove_all(settings);
        fs::remove(At("bin/ErrorLog.txt"));
        fs::remove(log);
        const pid_t pid = StartChild(c.argv, Desktop(), log);
        ASSERT_GT(pid, 0);
        if (c.traced) {
            // The trace goes beside the program, which for the hack is bin/, not its link.
            EXPECT_TRUE(WaitFor(
                [&] {
                    return ReadFile(At("bin/ErrorLog.txt")).find("ImgCount=") != std::string::npos;
                },
                30000))
                << c.argv[0] << ": " << ReadFile(log);
            EXPECT_EQ(ReadFile(At("bin/ErrorLog.txt")).find("ImgCount=0"), std::string::npos);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        }
        kill(pid, SIGTERM);
        const int status = WaitChild(pid, 20000);
        ASSERT_NE(status, -1) << c.argv[0];
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.argv[0];
        const std::string said = ReadFile(log);
        EXPECT_EQ(said.find("Data folder does not exist!"), std::string::npos) << said;
        // Stored only after a show of a loaded pack.
        EXPECT_NE(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", ""), "")
            << c.argv[0] << ": " << said;
    }
    unsetenv("VORLA_SETTINGS_DIR");
}

TEST_F(InstallTree, ASetButMissingDataFolderIsStillReported) {
    InstanceLock lock;
    ASSERT_TRUE(WaitFor([] { return !SemExists(PlayerSemaphore); }, 120000))
        << "another player keeps running";
    const std::string settings = home + "/.config/vorlatic-effect";
    setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", temp.File("gone"));
    unsetenv("VORLA_SETTINGS_DIR");
    const std::vector<std::string> starts[] = {{At("bin/VorlaMain")}, {At("bin/VorlaRun"), "/s"}};
    for (const std::vector<std::string>& argv : starts) {
        fs::remove(log);
        ASSERT_NE(WaitChild(StartChild(argv, Desktop(), log), 20000), -1) << argv[0];
        const std::string said = ReadFile(log);
        EXPECT_NE(said.find("Data folder does not exist!"), std::string::npos) << said;
        EXPECT_NE(said.find("\"" + temp.File("gone") + "/\""), std::string::npos) << said;
    }
}

// The lines of the "programs" list in a file written in xscreensaver's one-entry-a-line form.
std::vector<std::string> ProgramLines(const std::string& text) {
    std::vector<std::string> entries;
    std::istringstream lines(text);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside) {
            inside = line.rfind("programs:", 0) == 0;
            continue;
        }
        entries.push_back(line);
        if (line.empty() || line.back() != '\\') break;
    }
    return entries;
}

TEST_F(InstallTree, InstallSwitchSelectsTheHackWhereXscreensaverIsInstalled) {
    const std::string userFile = home + "/.xscreensaver";
    EnvChanges env = Desktop();
    env["VORLA_SETTINGS_DIR"] = temp.File("settings");
    // Without xscreensaver, /d does what it always did and leaves xscreensaver's file alone.
    env["PATH"] = temp.File("bin");
    ASSERT_TRUE(Succeeds({At("bin/VorlaRun"), "/d"}, log, env)) << ReadFile(log);
    EXPECT_NE(ReadFile(temp.File("settings/system.ini")).find(At("bin/VorlaRun")),
              std::string::npos);
    EXPECT_FALSE(FileExists(userFile));

    fs::create_symlink("/bin/true", temp.File("bin/xscreensaver"));
    ASSERT_TRUE(Succeeds({At("bin/VorlaRun"), "/d"}, log, env)) << ReadFile(log);
    const std::string text = ReadFile(userFile);
    // The install folder holds a space, so the hack's full path is quoted for the shell.
    const std::string command = "'" + At("libexec/xscreensaver/vorlatic-effect") + "' --root";
    const std::vector<std::string> entries = ProgramLines(text);
    ASSERT_FALSE(entries.empty()) << text;
    EXPECT_NE(entries.back().find(command), std::string::npos) << text;
    EXPECT_NE(text.find("\nmode:\t\tone\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nselected:\t" + std::to_string(entries.size() - 1) + "\n"),
              std::string::npos)
        << text;
    // The user keeps the system's other hacks.
    if (FileExists(XsAppDefaultsFile)) {
        EXPECT_GT(entries.size(), 1u);
    }

    struct stat before {};
    stat(userFile.c_str(), &before);
    ASSERT_TRUE(Succeeds({At("bin/VorlaRun"), "/d"}, log, env)) << ReadFile(log);
    struct stat after {};
    stat(userFile.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a second /d wrote the file again";
    EXPECT_EQ(ReadFile(userFile), text);
}

} // namespace
