// The install as a user or a package makes it: cmake --install of this build into a fresh
// prefix, the layout it leaves, and the installed programs as a desktop runs them, with
// nothing but HOME to find their settings and their own location to find the pictures.
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "platform/GtkForm.h"
#include "platform/XsConfig.h"
#include "saver/SettingsDialog.h"
#include "tests/player/InstalledPlayer.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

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
                {"XDG_DATA_HOME", Unset},
                {"XDG_CACHE_HOME", Unset},
                {"XDG_STATE_HOME", Unset},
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
    for (const char* part :
         {"<screensaver name=\"vorlatic-effect\"", "<command arg=\"--root\"/>", "arg=\"--delay %\"",
          "low=\"1\" high=\"40\" default=\"17\"", "\"Choose random images\"", "arg-set=\"--fps\"",
          "arg=\"--hold %\"", "default=\"35\"", "\"Fit whole photo\"", "arg-set=\"--captions off\"",
          "arg-unset=\"--no-pack-flips\""})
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
    // A data folder of the user's own holds a pack and no programs: the player beside VorlaRun
    // plays it.
    const std::string own = temp.File("own pictures/");
    fs::create_directories(own);
    fs::copy_file(At("share/vorlatic-effect/data.dat"), own + "data.dat");
    const struct {
        std::vector<std::string> argv;
        bool traced; // "log": the trace beside the program tells when the pack is loaded
        std::string instFolder;
    } cases[] = {
        {{At("bin/VorlaMain"), "log"}, true, ""},
        {{At("libexec/xscreensaver/vorlatic-effect"), "log"}, true, ""},
        {{At("bin/VorlaRun"), "/s"}, false, ""},
        {{At("bin/VorlaRun"), "/s"}, false, own},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WaitFor([] { return !SemExists(PlayerSemaphore); }, 120000))
            << "another player keeps running";
        fs::remove_all(settings);
        if (!c.instFolder.empty())
            RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", c.instFolder);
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

// /d says what it did, and /u takes it back: the user's file in xscreensaver's own form comes
// back as it was, mode and selection included.
TEST_F(InstallTree, UninstallSwitchRestoresTheUsersSelection) {
    const std::string userFile = home + "/.xscreensaver";
    const std::string original = "timeout:\t0:10:00\nmode:\t\trandom\n"
                                 "programs:\t\t\t\t\t\t\t\t      \\\n"
                                 "\t\t\t\tmaze --root\t\t\t    \\n\\\n"
                                 "\t\t\t\tqix --root\nselected:\t1\n";
    WriteFile(userFile, original);
    EnvChanges env = Desktop();
    env["VORLA_SETTINGS_DIR"] = temp.File("settings");
    fs::create_symlink("/bin/true", temp.File("bin/xscreensaver"));
    ASSERT_TRUE(Succeeds({At("bin/VorlaRun"), "/d"}, log, env)) << ReadFile(log);
    std::string said = ReadFile(log);
    EXPECT_NE(
        said.find("VorlaRun: added and selected \"Vorlatic Effect\" (entry 2 of the programs in " +
                  userFile + ": \"Vorlatic Effect\"  '" +
                  At("libexec/xscreensaver/vorlatic-effect") +
                  "' --root); mode: one, "
                  "selected: 2 (were random, 1)\n"),
        std::string::npos)
        << said;
    ASSERT_NE(ReadFile(userFile), original);

    fs::remove(log);
    ASSERT_TRUE(Succeeds({At("bin/VorlaRun"), "/u"}, log, env)) << ReadFile(log);
    EXPECT_EQ(ReadFile(userFile), original);
    said = ReadFile(log);
    EXPECT_EQ(said, "VorlaRun: removed \"Vorlatic Effect\" from the programs in " + userFile +
                        "\nVorlaRun: restored mode: random, selected: 1 in " + userFile + "\n");

    fs::remove(log);
    ASSERT_TRUE(Succeeds({At("bin/VorlaRun"), "/u"}, log, env)) << ReadFile(log);
    EXPECT_EQ(ReadFile(userFile), original);
    EXPECT_NE(ReadFile(log).find("nothing to take back in " + userFile), std::string::npos)
        << ReadFile(log);
}

// A ~/.xscreensaver that is no settings file is refused at once, with the reason, and /d fails;
// the file stays as it was.
TEST_F(InstallTree, InstallSwitchRefusesWhatIsNoSettingsFile) {
    const std::string userFile = home + "/.xscreensaver";
    EnvChanges env = Desktop();
    env["VORLA_SETTINGS_DIR"] = temp.File("settings");
    fs::create_symlink("/bin/true", temp.File("bin/xscreensaver"));
    const struct {
        const char* name;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"a FIFO", [&] { mkfifo(userFile.c_str(), 0600); }, "\"" + userFile + "\" is a FIFO"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", userFile); },
         "\"/dev/zero\" is a character device"},
        {"a folder", [&] { fs::create_directory(userFile); }, "\"" + userFile + "\" is a folder"},
    };
    for (const auto& c : cases) {
        fs::remove_all(userFile);
        c.make();
        fs::remove(log);
        const pid_t run = StartChild({At("bin/VorlaRun"), "/d"}, env, log);
        const int status = WaitChild(run, 20000);
        if (status == -1) {
            kill(run, SIGKILL);
            WaitChild(run, 5000);
        }
        ASSERT_NE(status, -1) << c.name << ": /d did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << " " << status;
        const std::string said = ReadFile(log);
        EXPECT_NE(said.find("VorlaRun: cannot select the hack in " + userFile + ": " + c.reason +
                            ", not a settings file\n"),
                  std::string::npos)
            << c.name << ": " << said;
        EXPECT_TRUE(fs::exists(fs::symlink_status(userFile))) << c.name;
    }
}

// A packaged install's folder cannot take the trace: it goes to the user's state folder, and
// the player says where.
TEST_F(InstallTree, TraceGoesToTheStateFolderWhereTheProgramsFolderRefusesIt) {
    if (geteuid() != 0) GTEST_SKIP() << "the installed tree must belong to another user";
    InstanceLock lock;
    const passwd* user = getpwnam("nobody");
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(home))
        ASSERT_EQ(lchown(entry.path().c_str(), user->pw_uid, user->pw_gid), 0);
    ASSERT_EQ(chown(home.c_str(), user->pw_uid, user->pw_gid), 0);
    const struct {
        std::string stateHome, trace;
    } cases[] = {
        {Unset, home + "/.local/state/vorlatic-effect/ErrorLog.txt"},
        {home + "/state", home + "/state/vorlatic-effect/ErrorLog.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WaitFor([] { return !SemExists(PlayerSemaphore); }, 120000));
        fs::remove(log);
        EnvChanges env = Desktop();
        env["XDG_STATE_HOME"] = c.stateHome;
        // setpriv becomes the player, so the signal below reaches the show itself.
        const pid_t pid = StartChild({"/usr/bin/setpriv", "--reuid=" + std::to_string(user->pw_uid),
                                      "--regid=" + std::to_string(user->pw_gid), "--clear-groups",
                                      At("bin/VorlaMain"), "log"},
                                     env, log);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WaitFor(
            [&] { return ReadFile(c.trace).find("ImgCount=") != std::string::npos; }, 30000))
            << c.trace << ": " << ReadFile(log);
        kill(pid, SIGTERM);
        EXPECT_NE(WaitChild(pid, 20000), -1);
        EXPECT_NE(ReadFile(log).find("VorlaMain: the trace goes to " + c.trace + "\n"),
                  std::string::npos)
            << ReadFile(log);
        EXPECT_FALSE(fs::exists(At("bin/ErrorLog.txt")));
    }
}

// The checksum that cmake computes, as the install records it.
std::string Sha256(const std::string& path, const std::string& scratch) {
    fs::remove(scratch);
    const int status = WaitChild(
        StartChild({"/usr/bin/env", "cmake", "-E", "sha256sum", path}, {}, scratch), 60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return ReadFile(scratch).substr(0, 64);
}

// The data folder is where users put their own pack: an install replaces only a pack that an
// earlier install put there, known by the checksum it recorded.
TEST_F(InstallTree, InstallKeepsAPackItDidNotPutThere) {
    const std::string pack = At("share/vorlatic-effect/data.dat");
    const std::string demo = ReadFile(std::string(VORLA_BUILD_DIR) + "/data/data.dat");
    ASSERT_TRUE(ReadFile(pack) == demo);
    EXPECT_EQ(ReadFile(pack + ".sha256"), Sha256(pack, temp.File("sum")) + "\n");
    const auto install = [&] {
        fs::remove(log);
        return Succeeds({"/usr/bin/env", "cmake", "--install", VORLA_BUILD_DIR, "--prefix", prefix},
                        log);
    };
    // An earlier install's demo pack is replaced.
    WriteFile(pack, "an older demo pack");
    WriteFile(pack + ".sha256", Sha256(pack, temp.File("sum")) + "\n");
    ASSERT_TRUE(install()) << ReadFile(log);
    EXPECT_TRUE(ReadFile(pack) == demo);
    // The user's own pack stays, with or without a record, and the install says so.
    for (bool record : {true, false}) {
        if (!record) fs::remove(pack + ".sha256");
        WriteFile(pack, "the user's own pack");
        ASSERT_TRUE(install()) << ReadFile(log);
        EXPECT_EQ(ReadFile(pack), "the user's own pack") << record;
        EXPECT_NE(ReadFile(log).find("Kept: " + pack), std::string::npos) << ReadFile(log);
    }
}

// Installs of one build into several prefixes at once (the desktop tests make them) each record
// the demo pack's checksum whole: a record shared among them was seen empty, and the show then
// took its installed pack for the user's own.
TEST_F(InstallTree, InstallsAtOnceEachRecordTheChecksumWhole) {
    const std::string sum = Sha256(At("share/vorlatic-effect/data.dat"), temp.File("sum")) + "\n";
    std::vector<pid_t> installs;
    for (int i = 0; i < 8; ++i)
        installs.push_back(StartChild({"/usr/bin/env", "cmake", "--install", VORLA_BUILD_DIR,
                                       "--prefix", temp.File("at-once-" + std::to_string(i))},
                                      {}, temp.File("at-once-" + std::to_string(i) + ".txt")));
    for (int i = 0; i < 8; ++i) {
        const int status = WaitChild(installs[size_t(i)], 120000);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << i;
        EXPECT_EQ(ReadFile(temp.File("at-once-" + std::to_string(i)) +
                           "/share/vorlatic-effect/data.dat.sha256"),
                  sum)
            << i;
    }
}

// A per-user install puts its demo pack where a user's own pack goes (~/.local/share/
// vorlatic-effect). That pack is still the installed one: "InstFolder" names another, which the
// show plays and the dialog names, where it would otherwise count as the user's own pack.
TEST_F(InstallTree, APerUserInstallLeavesThePackToInstFolder) {
    InstanceLock lock;
    const std::string local = home + "/.local";
    ASSERT_TRUE(
        Succeeds({"/usr/bin/env", "cmake", "--install", VORLA_BUILD_DIR, "--prefix", local}, log))
        << ReadFile(log);
    ASSERT_TRUE(fs::is_regular_file(local + "/share/vorlatic-effect/data.dat.sha256"));
    const std::string mine = temp.File("my pack/");
    fs::create_directories(mine);
    WritePack(mine + "data.dat",
              {PatternRecord(640, 480, [](int32_t x, int32_t) { return x % 256; }),
               PatternRecord(640, 480, [](int32_t, int32_t y) { return y % 256; })});
    const std::string settings = home + "/.config/vorlatic-effect";
    setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", mine);

    ASSERT_TRUE(WaitFor([] { return !SemExists(PlayerSemaphore); }, 120000))
        << "another player keeps running";
    const std::string trace = local + "/bin/ErrorLog.txt";
    const pid_t pid = StartChild({local + "/bin/VorlaMain", "log"}, Desktop(), log);
    ASSERT_GT(pid, 0);
    const bool loaded =
        WaitFor([&] { return ReadFile(trace).find("ImgCount=") != std::string::npos; }, 30000);
    kill(pid, SIGTERM);
    EXPECT_NE(WaitChild(pid, 20000), -1);
    ASSERT_TRUE(loaded) << ReadFile(log);
    const std::string said = ReadFile(trace);
    EXPECT_NE(said.find("Pictures from the installed pack \"" + mine + "data.dat\""),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("ImgCount=2"), std::string::npos) << said;

    // The dialog, as the user opens it with that home.
    Xvfb server;
    ASSERT_TRUE(server.Running());
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(GfStart());
    SettingsDialog form;
    form.LoadSettings();
    EXPECT_EQ(GfCaption(form.labPictures), "Built-in pictures");
    EXPECT_NE(GfHint(form.labPictures).find("\"" + mine + "data.dat\""), std::string::npos)
        << GfHint(form.labPictures);
    unsetenv("VORLA_SETTINGS_DIR");
}

// A plain configure, as a user runs it, leaves warnings as warnings; the developers' switch
// makes them errors.
TEST(PlainBuild, WarningsAreErrorsOnlyWhenAskedFor) {
    TempDir temp;
    const std::string log = temp.File("output.txt");
    for (bool werror : {false, true}) {
        const std::string build = temp.File(werror ? "werror" : "plain");
        std::vector<std::string> argv{
            "/usr/bin/env", "cmake", "-S", VORLA_SOURCE_DIR, "-B", build, "-DVORLA_TESTS=OFF"};
        if (werror) argv.push_back("-DVORLA_WERROR=ON");
        const int status = WaitChild(StartChild(argv, {}, log), 120000);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(log);
        const std::string commands = ReadFile(build + "/compile_commands.json");
        ASSERT_NE(commands.find("-Wall"), std::string::npos);
        EXPECT_EQ(commands.find("-Werror") != std::string::npos, werror);
    }
}

} // namespace
