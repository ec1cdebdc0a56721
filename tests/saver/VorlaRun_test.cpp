// VorlaRun as a desktop runs it: the show switches with a stand-in player beside the program,
// single instance, the missing data folder and player, the modes that cannot work without a
// display, the switches that do nothing, and the configuration dialog driven by keys under Xvfb.
#include "framework/process/ProcessControl.h"
#include "framework/runtime/Version.h"
#include "framework/settings/PictureSource.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "platform/Registry.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>
#include <memory>

#include <sys/file.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

class VorlaRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VORLA_SETTINGS_DIR", settings.Path().c_str(), 1);
        // A copy of its own, so that the single-instance rule does not couple parallel tests.
        program = settings.Path() + "/VorlaRun";
        std::filesystem::copy_file(VorlaRunPath(), program);
        // The player is the one beside the program; the data folder holds only the pictures.
        player = settings.Path() + "/VorlaMain";
        std::filesystem::copy_file(HelperPath("fake_player"), player);
        data = settings.Path() + "/data/";
        std::filesystem::create_directory(data);
    }
    void TearDown() override { unsetenv("VORLA_SETTINGS_DIR"); }

    void SetInstFolder(const std::string& folder) {
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", folder);
    }
    pid_t Start(const std::vector<std::string>& arguments, const std::string& display = "") {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // A home of its own: /d may edit xscreensaver's file there.
        return StartChild(argv,
                          {{"VORLA_SETTINGS_DIR", settings.Path()},
                           {"HOME", settings.Path()},
                           {"DISPLAY", display.empty() ? std::string(Unset) : display}},
                          settings.Path() + "/output.txt");
    }
    std::string PlayerLog() { return ReadFile(data + "player.log"); }
    bool PlayerStarted() { return PlayerLog().find("start ") != std::string::npos; }
    // Waits for the settings dialog on `display`; its window id goes to `id`, and the result is
    // xdotool's description of its geometry ("Position: x,y" ... "Geometry: wxh"), empty
    // when no dialog appeared.
    std::string DialogGeometry(const std::string& display, std::string& id) {
        const std::string ids = settings.Path() + "/ids.txt";
        std::filesystem::remove(ids);
        if (!XDoTool(display,
                     {"search", "--sync", "--onlyvisible", "--name", "Vorlatic Effect 1.0"}, ids))
            return "";
        id = ReadFile(ids).substr(0, ReadFile(ids).find('\n'));
        const std::string geometry = settings.Path() + "/geometry.txt";
        std::filesystem::remove(geometry);
        if (!XDoTool(display, {"getwindowgeometry", id}, geometry)) return "";
        return ReadFile(geometry);
    }

    TempDir settings;
    std::string program;
    std::string player;
    std::string data;
};

TEST_F(VorlaRunTest, ShowSwitchesStartThePlayerAndWaitForIt) {
    SetInstFolder(data);
    for (const char* option : {"/s", "-s", "/S"}) {
        std::filesystem::remove(data + "player.log");
        std::filesystem::remove(data + "release");
        const pid_t run = Start({option});
        ASSERT_TRUE(WaitFor([&] { return PlayerStarted(); }, 15000)) << option;
        // The player runs in the data folder without arguments.
        EXPECT_EQ(PlayerLog(), "start " + data.substr(0, data.size() - 1) + " 1\n") << option;
        EXPECT_EQ(WaitChild(run, 300), -1) << option << ": VorlaRun must wait for the player";
        WriteFile(data + "release", "");
        const int status = WaitChild(run, 15000);
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(PlayerLog(), "start " + data.substr(0, data.size() - 1) + " 1\nend\n");
    }
}

// SIGTERM and SIGINT are passed on; after SIGKILL the player is told by the system.
TEST_F(VorlaRunTest, TerminationOfTheSaverReachesThePlayer) {
    SetInstFolder(data);
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        std::filesystem::remove(data + "player.log");
        const pid_t run = Start({"/s"});
        ASSERT_TRUE(WaitFor([&] { return PlayerStarted(); }, 15000));
        kill(run, signal);
        EXPECT_TRUE(WaitFor([&] { return PlayerLog().find("term\n") != std::string::npos; }, 10000))
            << "signal " << signal;
        EXPECT_NE(WaitChild(run, 10000), -1);
    }
}

TEST_F(VorlaRunTest, SecondStartOfTheSameFileEndsAtOnce) {
    SetInstFolder(data);
    const pid_t first = Start({"/s"});
    ASSERT_TRUE(WaitFor([&] { return PlayerStarted(); }, 15000));
    for (const char* option : {"/s", "/c", "/d"}) {
        const pid_t second = Start({option});
        const int status = WaitChild(second, 10000);
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_FALSE(FileExists(settings.Path() + "/system.ini")) << "the refused /d installed";
    WriteFile(data + "release", "");
    EXPECT_NE(WaitChild(first, 15000), -1);
    EXPECT_EQ(PlayerLog(), "start " + data.substr(0, data.size() - 1) + " 1\nend\n");
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"), "");
}

TEST_F(VorlaRunTest, MissingDataFolderGivesTheErrorBox) {
    const struct {
        std::string folder;
        std::string shown;
    } cases[] = {
        // No setting: the installed pictures, <prefix>/share beside <prefix>/bin, none here.
        {"", "\"" + std::filesystem::path(settings.Path()).parent_path().string() +
                 "/share/vorlatic-effect/\""},
        {settings.Path() + "/gone", "\"" + settings.Path() + "/gone/\""}};
    for (const auto& c : cases) {
        if (!c.folder.empty()) SetInstFolder(c.folder);
        std::filesystem::remove(settings.Path() + "/output.txt");
        const pid_t run = Start({"/s"}); // no display: the box becomes a line on stderr
        const int status = WaitChild(run, 15000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(ReadFile(settings.Path() + "/output.txt")
                      .find("Data folder does not exist!\n" + c.shown),
                  std::string::npos)
            << ReadFile(settings.Path() + "/output.txt");
        EXPECT_FALSE(FileExists(data + "player.log"));
    }
}

TEST_F(VorlaRunTest, DamagedSettingsAreNamedInsteadOfAMissingFolder) {
    const std::string file = settings.Path() + "/HKEY_LOCAL_MACHINE.reg";
    WriteFile(file, "\xff\xfe not settings\n");
    const pid_t run = Start({"/s"});
    EXPECT_NE(WaitChild(run, 15000), -1);
    const std::string said = ReadFile(settings.Path() + "/output.txt");
    EXPECT_NE(said.find("Settings could not be read!\n\"" + file +
                        "\" is damaged: line 1 cannot be understood."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Data folder does not exist!"), std::string::npos) << said;
    EXPECT_FALSE(FileExists(data + "player.log"));
}

// A player that cannot start is named with the reason, and the show fails; a player in the
// data folder is not the one started.
TEST_F(VorlaRunTest, APlayerThatCannotStartIsSaid) {
    SetInstFolder(data);
    std::filesystem::rename(player, data + "VorlaMain");
    const pid_t run = Start({"/s"});
    const int status = WaitChild(run, 15000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"),
              "Vorlarun: The player could not be started!\n\"" + player +
                  "\": No such file or directory\n");
    EXPECT_FALSE(PlayerStarted());
}

// Modes that need a display say so without one, and fail.
TEST_F(VorlaRunTest, ModesWithoutADisplaySayWhy) {
    const std::string dialog =
        "VorlaRun: cannot open the settings dialog: no display (DISPLAY is not set)\n";
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{}, dialog},
        {{"/c"}, dialog},
        {{"/p", "123"}, "VorlaRun: cannot paint the preview: no display (DISPLAY is not set)\n"},
    };
    for (const auto& c : cases) {
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        std::filesystem::remove(settings.Path() + "/output.txt");
        const int status = WaitChild(Start(c.arguments), 15000);
        ASSERT_TRUE(WIFEXITED(status)) << line;
        EXPECT_EQ(WEXITSTATUS(status), 1) << line;
        EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"), c.said) << line;
    }
}

TEST_F(VorlaRunTest, PreviewWithoutNumberAndPasswordDoNothing) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    SetInstFolder(data);
    for (const char* option : {"/p", "/a", "/p 0", "/a 1234"}) {
        const pid_t run = Start({option}, server.Display());
        const int status = WaitChild(run, 10000);
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_FALSE(FileExists(data + "player.log"));
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"), "");
}

TEST_F(VorlaRunTest, InstallSwitchRecordsTheProgram) {
    WriteFile(settings.Path() + "/.xscreensaver",
              "chooseRandomImages: True\nimageDirectory: ~/gone\n");
    const pid_t run = Start({"/d"});
    const int status = WaitChild(run, 15000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(settings.Path() + "/system.ini"), "[boot]\nSCRNSAVE.EXE=" + program + "\n");
    // It says first what it did for xscreensaver: here, why xscreensaver's file was left alone
    // (no hack is installed); the record in system.ini only after it, for what it is.
    const std::string said = ReadFile(settings.Path() + "/output.txt");
    const std::string first = said.substr(0, said.find('\n'));
    EXPECT_NE(first.find("is not installed"), std::string::npos) << said;
    EXPECT_NE(first.find("settings are left alone"), std::string::npos) << said;
    EXPECT_NE(said.find("VorlaRun: also noted " + program + " as the screen saver in " +
                        settings.Path() +
                        "/system.ini and the settings (a record of this "
                        "program's own; no Linux desktop reads it)\n"),
              std::string::npos)
        << said;
    // Where the show's pictures come from, and why xscreensaver's folder is not taken.
    EXPECT_NE(said.find("xscreensaver's image folder when \"Choose random images\" is on"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("VorlaRun: Pictures not taken from xscreensaver's imageDirectory \"" +
                        settings.Path() + "/gone\": the folder does not exist\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(RegGetStr(HKEY_CURRENT_USER, "\\Control Panel\\Desktop", "ScreenSaveActive", ""),
              "1");
}

// The player's single-instance marker is one per user: players of different test programs
// take turns through the lock the player's own tests use (one per network namespace, as the
// marker is). The lock, or null when a player started outside the tests holds the marker (and
// would make ours end at once).
std::unique_ptr<TestLock> TakePlayersTurn() {
    auto lock = std::make_unique<TestLock>("player-tests");
    if (WaitFor([] { return !SemExists("Vorlatic Effect 1.0"); }, 60000)) return lock;
    return nullptr;
}

// The real player, installed with a one-picture pack, on SDL's dummy driver: VorlaRun waits
// for it, and stopping VorlaRun stops the show the orderly way (the player stores its
// progress as it does at every normal end).
TEST_F(VorlaRunTest, StoppingTheSaverEndsTheRealShow) {
    const std::unique_ptr<TestLock> lock = TakePlayersTurn();
    if (!lock) GTEST_SKIP() << "another player of this user runs on this machine";
    std::filesystem::remove(player);
    std::filesystem::copy_file(std::string(VORLA_BUILD_DIR) + "/player/VorlaMain", player);
    WritePack(data + "data.dat",
              {PatternRecord(640, 480, [](int32_t x, int32_t y) { return (x + 2 * y) % 256; })});
    SetInstFolder(data);
    // xdg-open of the player's promotional rule goes to a stand-in that does nothing.
    const std::string bin = settings.Path() + "/bin";
    std::filesystem::create_directory(bin);
    std::filesystem::create_symlink("/bin/true", bin + "/xdg-open");
    const pid_t run = StartChild({program, "/s"},
                                 {{"VORLA_SETTINGS_DIR", settings.Path()},
                                  {"SDL_VIDEODRIVER", "dummy"},
                                  {"DISPLAY", Unset},
                                  {"HOME", settings.Path()},
                                  {"PATH", bin + ":" + getenv("PATH")}},
                                 settings.Path() + "/output.txt");
    const std::string children =
        "/proc/" + std::to_string(run) + "/task/" + std::to_string(run) + "/children";
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(children).empty(); }, 15000));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000)); // the show is running
    ASSERT_EQ(WaitChild(run, 0), -1) << "VorlaRun did not wait for the show:\n"
                                     << ReadFile(settings.Path() + "/output.txt");
    kill(run, SIGTERM);
    const int status = WaitChild(run, 20000);
    ASSERT_TRUE(WIFEXITED(status)) << ReadFile(settings.Path() + "/output.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "<none>"), "X");
}

// The real player without a usable display: it says so, and the show's failure is VorlaRun's.
TEST_F(VorlaRunTest, APlayerWithoutADisplayFailsTheShow) {
    const std::unique_ptr<TestLock> lock = TakePlayersTurn();
    if (!lock) GTEST_SKIP() << "another player of this user runs on this machine";
    std::filesystem::remove(player);
    std::filesystem::copy_file(std::string(VORLA_BUILD_DIR) + "/player/VorlaMain", player);
    WritePack(data + "data.dat", {PatternRecord(4, 4, [](int32_t, int32_t) { return 9; })});
    SetInstFolder(data);
    const pid_t run = StartChild({program, "/s"},
                                 {{"VORLA_SETTINGS_DIR", settings.Path()},
                                  {"SDL_VIDEODRIVER", Unset},
                                  {"DISPLAY", Unset},
                                  {"HOME", settings.Path()}},
                                 settings.Path() + "/output.txt");
    const int status = WaitChild(run, 20000);
    ASSERT_TRUE(WIFEXITED(status)) << ReadFile(settings.Path() + "/output.txt");
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"),
              "VorlaMain: cannot open the screen: No available video device\n");
}

TEST_F(VorlaRunTest, DialogStoresOnEnterAndNothingOnEscape) {
    Xvfb server("1024x768x24");
    ASSERT_TRUE(server.Running());
    const std::string regFile = settings.Path() + "/HKEY_LOCAL_MACHINE.reg";
    const struct {
        const char* key;
        int32_t stored;   // 0: no value stored before
        bool expectValue; // whether "FrameDelay" exists afterwards
        int32_t after;
    } cases[] = {
        {"Escape", 0, false, 0}, {"Return", 40, true, 38}, {"Escape", 10, true, 10},
        {"Return", 0, true, 17}, {"KP_Enter", 1, true, 3},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(regFile);
        if (c.stored != 0) WriteFrameDelay(c.stored);
        const pid_t run = Start({"/c"}, server.Display());
        std::string id;
        const std::string geometry = DialogGeometry(server.Display(), id);
        ASSERT_FALSE(geometry.empty()) << c.key;
        // Where the form designer put it, with its client area of 486 x 220 pixels, the row of
        // the pictures' choice (36 pixels) under the speed and two rows of the show's choices.
        EXPECT_NE(geometry.find("Position: 236,244"), std::string::npos) << geometry;
        EXPECT_NE(geometry.find("Geometry: 486x328"), std::string::npos) << geometry;
        ASSERT_TRUE(XDoTool(server.Display(), {"windowfocus", "--sync", id}));
        ASSERT_TRUE(XDoTool(server.Display(), {"key", c.key}));
        const int status = WaitChild(run, 15000);
        ASSERT_NE(status, -1) << c.key << ": the dialog did not close";
        const bool stored = ReadFile(regFile).find("\"FrameDelay\"") != std::string::npos;
        EXPECT_EQ(stored, c.expectValue) << c.key << " " << c.stored;
        if (c.expectValue) {
            EXPECT_EQ(ReadFrameDelay(), c.after) << c.key << " " << c.stored;
        }
    }
}

// The folder choice as a user makes it: "Choose folder..." opens GTK's folder chooser, the
// path typed there and OK store it; "Use the built-in pictures" and OK clear it, and the show
// then plays the pack again.
TEST_F(VorlaRunTest, DialogStoresTheChosenFolderAndClearsIt) {
    Xvfb server("1024x768x24");
    ASSERT_TRUE(server.Running());
    const std::string photos = settings.Path() + "/my photos";
    std::filesystem::create_directory(photos);
    WriteFile(photos + "/a.jpg", "picture");
    const auto openDialog = [&](std::string& id) {
        const pid_t run = StartChild({program, "/c"},
                                     {{"VORLA_SETTINGS_DIR", settings.Path()},
                                      {"HOME", settings.Path()},
                                      {"XDG_DATA_HOME", Unset},
                                      // The folder chooser keeps its settings; no dconf here.
                                      {"GSETTINGS_BACKEND", "memory"},
                                      {"DISPLAY", server.Display()}},
                                     settings.Path() + "/output.txt");
        EXPECT_FALSE(DialogGeometry(server.Display(), id).empty());
        return run;
    };
    // Clicks client pixel (x, y) of the window, given as its id.
    const auto click = [&](const std::string& id, int x, int y) {
        return XDoTool(server.Display(), {"mousemove", "--window", id, std::to_string(x),
                                          std::to_string(y), "click", "1"});
    };
    std::string id;
    pid_t run = openDialog(id);
    ASSERT_FALSE(id.empty());
    // "Choose folder...": left 189, width 112, in the row at 164, 28 pixels high.
    ASSERT_TRUE(click(id, 245, 178));
    const std::string ids = settings.Path() + "/chooser.txt";
    ASSERT_TRUE(XDoTool(
        server.Display(),
        {"search", "--sync", "--onlyvisible", "--name", "Choose the folder of pictures"}, ids))
        << "no folder chooser";
    const std::string chooser = ReadFile(ids).substr(0, ReadFile(ids).find('\n'));
    ASSERT_TRUE(XDoTool(server.Display(), {"windowfocus", "--sync", chooser}));
    ASSERT_TRUE(XDoTool(server.Display(), {"key", "ctrl+l"}));
    ASSERT_TRUE(XDoTool(server.Display(), {"type", "--delay", "20", photos + "/"}));
    ASSERT_TRUE(XDoTool(server.Display(), {"key", "Return"}));
    ASSERT_TRUE(WaitFor(
        [&] {
            return !XDoTool(server.Display(),
                            {"search", "--onlyvisible", "--name", "Choose the folder of pictures"});
        },
        10000))
        << "the folder chooser did not take the folder";
    EXPECT_EQ(ReadImageFolder(), "") << "stored before OK";
    // OK by the mouse (left 275, width 90, in the row at 283): Enter would go to the focused
    // "Choose folder..." button.
    ASSERT_TRUE(click(id, 320, 297));
    ASSERT_NE(WaitChild(run, 15000), -1) << "the dialog did not close";
    EXPECT_EQ(ReadImageFolder(), photos);
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"), "");

    run = openDialog(id);
    ASSERT_FALSE(id.empty());
    // "Use the built-in pictures": left 307, width 168.
    ASSERT_TRUE(click(id, 391, 178));
    ASSERT_TRUE(click(id, 320, 297));
    ASSERT_NE(WaitChild(run, 15000), -1) << "the dialog did not close";
    EXPECT_EQ(ReadImageFolder(), "");
    // The show's choice in the dialog's home, which has no ~/.xscreensaver: a pack.
    const std::string home = getenv("HOME") != nullptr ? getenv("HOME") : "";
    setenv("HOME", settings.Path().c_str(), 1);
    const PictureSource source = ChoosePictureSource(CurrentPictureSourceInputs(""));
    setenv("HOME", home.c_str(), 1);
    EXPECT_FALSE(source.IsFolder()) << source.trace.back();
}

// The designed position would cut off the buttons of a small screen: the dialog moves just
// far enough to show all of it, from the top-left corner when the screen is smaller still.
TEST_F(VorlaRunTest, DialogMovesOntoASmallScreen) {
    const struct {
        const char* screen;
        const char* position;
    } cases[] = {{"640x480x24", "Position: 154,152"}, {"400x300x24", "Position: 0,0"}};
    for (const auto& c : cases) {
        Xvfb server(c.screen);
        ASSERT_TRUE(server.Running());
        const pid_t run = Start({"/c"}, server.Display());
        std::string id;
        const std::string geometry = DialogGeometry(server.Display(), id);
        ASSERT_FALSE(geometry.empty()) << c.screen;
        EXPECT_NE(geometry.find(c.position), std::string::npos) << c.screen << "\n" << geometry;
        EXPECT_NE(geometry.find("Geometry: 486x328"), std::string::npos);
        kill(run, SIGTERM);
        EXPECT_NE(WaitChild(run, 15000), -1);
    }
}

// xscreensaver runs "VorlaRun --root", its preview adds "--window-id 0x...": VorlaRun becomes
// the player beside it (same process, so the daemon's SIGTERM reaches the show) with the same
// arguments. One daemon runs one per monitor: all of them start, none is a second instance.
TEST_F(VorlaRunTest, DaemonArgumentsTurnVorlaRunIntoThePlayer) {
    std::filesystem::remove(player);
    std::filesystem::copy_file(HelperPath("print_argv"), player);
    const std::string release = settings.Path() + "/release";
    const std::vector<std::vector<std::string>> cases = {
        {"--root"},
        {"-root"},
        {"--window-id", "0x400D80"},
        {"-window-id", "4197760"},
        {"--root", "--window-id", "0x400D80"},
        {"/c", "--root"},
    };
    std::vector<pid_t> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), cases[i].begin(), cases[i].end());
        runs.push_back(
            StartChild(argv,
                       {{"VORLA_SETTINGS_DIR", settings.Path()},
                        {"DISPLAY", Unset},
                        {"VORLA_ARGV_OUT", settings.Path() + "/argv" + std::to_string(i)},
                        {"VORLA_ARGV_WAIT_FOR", release}},
                       settings.Path() + "/output.txt"));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string exe = "/proc/" + std::to_string(runs[i]) + "/exe";
        std::error_code error;
        EXPECT_TRUE(
            WaitFor([&] { return std::filesystem::read_symlink(exe, error) == player; }, 15000))
            << cases[i][0] << ": not replaced by the player";
    }
    WriteFile(release, "");
    for (size_t i = 0; i < cases.size(); ++i) {
        const int status = WaitChild(runs[i], 15000);
        ASSERT_TRUE(WIFEXITED(status)) << cases[i][0];
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string expected;
        for (const std::string& argument : cases[i])
            expected += "arg=" + argument + '\0';
        const std::string recorded = ReadFile(settings.Path() + "/argv" + std::to_string(i));
        const size_t arguments = std::min(recorded.find("arg="), recorded.size());
        EXPECT_EQ(recorded.substr(arguments), expected) << cases[i][0];
    }
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"), "");
}

TEST_F(VorlaRunTest, DaemonArgumentsWithoutThePlayerSayWhy) {
    std::filesystem::remove(player);
    const pid_t run = Start({"--root"});
    const int status = WaitChild(run, 15000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"),
              "VorlaRun: cannot start the player \"" + settings.Path() +
                  "/VorlaMain\": No such file or directory\n");
}

// The help switch in each spelling prints the usage, never the dialog an unknown letter opens
// (without a display that would fail with status 1).
TEST_F(VorlaRunTest, HelpPrintsTheUsage) {
    for (const char* option : {"--help", "-h", "/h", "/H", "-help"}) {
        std::filesystem::remove(settings.Path() + "/output.txt");
        const pid_t run = Start({option});
        const int status = WaitChild(run, 15000);
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 0) << option;
        const std::string usage = ReadFile(settings.Path() + "/output.txt");
        for (const char* item :
             {"Usage: VorlaRun ", "/s ", "/c ", "/p <window>", "/d ", "/u ", "--root", "-root",
              "--window-id N", "-window-id N", "--help", "--version"})
            EXPECT_NE(usage.find(item), std::string::npos)
                << option << ": " << item << " missing in:\n"
                << usage;
    }
}

// Like every program of the package, the front end names its version and does nothing else.
TEST_F(VorlaRunTest, VersionPrintsTheVersionOnly) {
    const pid_t run = Start({"--version"});
    const int status = WaitChild(run, 15000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"),
              std::string("VorlaRun (Vorlatic Effect) ") + ProductVersion() + "\n");
}

TEST_F(VorlaRunTest, LinkHandsTheHomePageToTheDesktopAndTheDialogStays) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    // A stand-in for xdg-open that records its arguments.
    const std::string bin = settings.Path() + "/bin";
    const std::string record = settings.Path() + "/argv.txt";
    std::filesystem::create_directory(bin);
    std::filesystem::create_symlink(HelperPath("print_argv"), bin + "/xdg-open");
    const pid_t run = StartChild({program, "/c"},
                                 {{"VORLA_SETTINGS_DIR", settings.Path()},
                                  {"DISPLAY", server.Display()},
                                  {"VORLA_ARGV_OUT", record},
                                  {"PATH", bin + ":" + getenv("PATH")}},
                                 settings.Path() + "/output.txt");
    const std::string ids = settings.Path() + "/ids.txt";
    ASSERT_TRUE(XDoTool(server.Display(),
                        {"search", "--sync", "--onlyvisible", "--name", "Vorlatic Effect 1.0"},
                        ids));
    const std::string id = ReadFile(ids).substr(0, ReadFile(ids).find('\n'));
    // The middle of the link: the group box at (12, 8), the label's row at 101 in it.
    ASSERT_TRUE(XDoTool(server.Display(), {"mousemove", "--window", id, "243", "116"}));
    ASSERT_TRUE(XDoTool(server.Display(), {"click", "1"}));
    ASSERT_TRUE(WaitFor([&] { return FileExists(record); }, 10000));
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string text = ReadFile(record);
            return text.find(std::string("arg=") + VORLA_HOME_URL) != std::string::npos;
        },
        5000))
        << ReadFile(record);
    EXPECT_EQ(WaitChild(run, 300), -1) << "the dialog closed";
    ASSERT_TRUE(XDoTool(server.Display(), {"windowfocus", "--sync", id}));
    ASSERT_TRUE(XDoTool(server.Display(), {"key", "Escape"}));
    EXPECT_NE(WaitChild(run, 15000), -1);
}

// OK on settings that cannot be written (a FIFO where the lock belongs) tells the user why in
// a box instead of closing as if the speed were stored.
TEST_F(VorlaRunTest, DialogSaysWhenTheSpeedCannotBeStored) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(WriteFrameDelay(10));
    const std::string lock = settings.Path() + "/HKEY_LOCAL_MACHINE.reg.lock";
    std::filesystem::remove(lock);
    ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
    const pid_t run = Start({"/c"}, server.Display());
    const std::string ids = settings.Path() + "/ids.txt";
    ASSERT_TRUE(XDoTool(server.Display(),
                        {"search", "--sync", "--onlyvisible", "--name", "Vorlatic Effect 1.0"},
                        ids));
    const std::string dialog = ReadFile(ids).substr(0, ReadFile(ids).find('\n'));
    ASSERT_TRUE(XDoTool(server.Display(), {"windowfocus", "--sync", dialog}));
    ASSERT_TRUE(XDoTool(server.Display(), {"key", "Return"}));
    const bool boxShown = XDoTool(
        server.Display(), {"search", "--sync", "--onlyvisible", "--name", "^Vorlarun$"}, ids);
    EXPECT_TRUE(boxShown) << "no box told why the speed was not stored";
    if (boxShown) {
        const std::string box = ReadFile(ids).substr(0, ReadFile(ids).find('\n'));
        EXPECT_EQ(WaitChild(run, 300), -1) << "VorlaRun ended without waiting for the box";
        ASSERT_TRUE(XDoTool(server.Display(), {"windowfocus", "--sync", box}));
        ASSERT_TRUE(XDoTool(server.Display(), {"key", "Return"}));
    } else {
        kill(run, SIGKILL);
    }
    EXPECT_NE(WaitChild(run, 15000), -1);
    EXPECT_EQ(ReadFrameDelay(), 10);
    EXPECT_EQ(ReadFile(settings.Path() + "/output.txt"), "");
}

} // namespace
