// VorlaMain as a user runs it: the real program in an installed layout (a data folder holding
// the program and a pack, "InstFolder" in a private settings folder), on SDL's dummy video
// driver or full screen on a private Xvfb. Recording stand-ins take the place of xdg-open and
// of the registered browser, so no real viewer ever starts.
#include "InstalledPlayer.h"
#include "player/RegisteredLaunch.h"
#include "tests/support/BlockedStore.h"
#include "tests/support/HeldReads.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SdlLibrary.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {

TEST_F(Installed, ShowOnTheDummyDriverEndsOnSigtermAndStoresItsProgress) {
    WritePictures(3);
    pid_t pid = Start(Dummy(), {"log"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("ImgCount=3") != std::string::npos; }, 20000))
        << ReadFile(output);

    // A second player started meanwhile ends at once, without a word.
    pid_t second = Start(Dummy());
    int status = WaitChild(second, 5000);
    ASSERT_NE(status, -1) << "the second player kept running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(WaitChild(pid, 300), -1) << "the show ended by itself";
    EXPECT_EQ(MappedSdl(pid), MappedSdl(getpid()));

    kill(pid, SIGTERM);
    status = WaitChild(pid, 20000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);

    // A first run shows its pictures in a fixed order (picker seed 0): index 0 first.
    EXPECT_EQ(Setting("PicRndState"), "X..");
    EXPECT_FALSE(ReadFirstRun());
    EXPECT_EQ(Setting("InstDate"), std::to_string(Today()));
    std::string log = Log();
    // The sizes it draws at (the dummy driver's: sdl12-compat's has a desktop size of its own).
    for (const char* line :
         {"SDLWrapper", "Video driver: dummy", "ImgCount=3", "\nScreen ", "\nPicture 640 x 480, "})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    // The log goes to the user's viewer by its full path.
    ASSERT_TRUE(WaitFor([&] { return !RecordedArgs(record).empty(); }, 5000));
    EXPECT_EQ(RecordedArgs(record), std::vector<std::string>{data + "ErrorLog.txt"});
}

// A stop request ends a show of photos at once, even while its only photo is still being
// decoded: the show never waits for the converter, nor for its decode to finish. The decode is
// held on purpose, in the middle of the photo's pixels, until the show has ended.
TEST_F(Installed, SigtermInTheMiddleOfADecodeEndsTheShowPromptly) {
    const std::string photos = temp.Path() + "/photos";
    std::filesystem::create_directories(photos);
    const std::string photo = photos + "/large.png";
    ASSERT_TRUE(SaveVips(Noise(1000, 1000), photo, VipsPng));
    const HeldReads hold{"large.png", int64_t(std::filesystem::file_size(photo) / 2),
                         temp.Path() + "/held", ""};
    WritePictures(3);
    EnvChanges env = hold.Env();
    env.merge(Dummy());
    const pid_t pid = Start(env, {"log", "--images", photos});
    ASSERT_GT(pid, 0);
    const bool holding = WaitFor([&] { return FileExists(hold.mark); }, 20000);
    if (!holding) kill(pid, SIGKILL), WaitChild(pid, 5000);
    ASSERT_TRUE(holding) << "the decode never reached the middle of the photo\n"
                         << ReadFile(output);
    kill(pid, SIGTERM);
    const auto asked = std::chrono::steady_clock::now();
    const int status = WaitChild(pid, 2000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    if (status == -1) kill(pid, SIGKILL), WaitChild(pid, 5000);
    ASSERT_NE(status, -1) << "the show outlived its stop request";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    EXPECT_EQ(Log().find("Photo \""), std::string::npos) << "the photo was done before the stop";
    std::printf("ended %lld ms after the stop request\n", static_cast<long long>(took.count()));
}

// The player sets the environment its libraries read (SDL's driver and hints, ImageMagick's
// temporary folder) before its first thread starts: glibc's setenv is not safe beside another
// thread's getenv, and the stop watchdog's last words read the settings folder from the
// environment while the decoders read their limits. A show of a pack and one of photos, each to
// its first picture and stopped, change the environment only while they run one thread.
TEST_F(Installed, TheEnvironmentIsSetBeforeTheFirstThreadStarts) {
    WritePictures(3);
    const std::string photos = temp.Path() + "/photos";
    std::filesystem::create_directories(photos);
    ASSERT_TRUE(SaveVips(Waves(320, 240, 1), photos + "/p1.png", VipsPng));
    struct Case {
        std::vector<std::string> args;
        std::string shown; // in the trace once the first picture is taken
    };
    for (const Case& c :
         {Case{{"log"}, "ImgCount=3"}, Case{{"log", "--images", photos}, "Photo \""}}) {
        const std::string changes = temp.Path() + "/changes";
        std::filesystem::remove(changes);
        std::filesystem::remove(data + "ErrorLog.txt");
        EnvChanges env = Dummy();
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["LD_PRELOAD"] = HelperPath("setenv_watch.so");
        env["VORLA_SETENV_LOG"] = changes;
        // The library comes before the sanitizer's runtime, which then need not be first.
        env["ASAN_OPTIONS"] =
            std::string(asan != nullptr ? asan : "detect_leaks=0") + ":verify_asan_link_order=0";
        const pid_t pid = Start(env, c.args);
        ASSERT_GT(pid, 0);
        const bool shown = WaitFor([&] { return Log().find(c.shown) != std::string::npos; }, 60000);
        const Stopped stop = StopAndTime(pid, 10000);
        ASSERT_TRUE(shown) << c.shown << "\n" << ReadFile(output);
        ASSERT_NE(stop.status, -1) << "the player outlived its stop request";
        EXPECT_TRUE(FileExists(changes)) << "the watch was not loaded";
        EXPECT_EQ(ReadFile(changes), "") << c.args.back();
    }
}

// A stop ends the player in time even when its settings cannot be written: the show's own store
// of its progress waits on a lock that another program holds, or on a disk whose syncs never
// end, and the watchdog ends the player, leaving the settings as they were and no temporary file.
TEST_F(Installed, AStopEndsThePlayerInTimeWhenItsSettingsAreBlocked) {
    WritePictures(3);
    for (const bool lockHeld : {true, false}) {
        const char* name = lockHeld ? "the lock held by another program" : "a sync that never ends";
        std::filesystem::remove(data + "ErrorLog.txt");
        const std::string gate = temp.Path() + "/gate";
        EnvChanges env = Dummy();
        if (!lockHeld)
            for (const auto& [variable, value] : HeldSyncs(gate))
                env[variable] = value;
        const pid_t pid = Start(env, {"log"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] { return Log().find("ImgCount=3") != std::string::npos; }, 20000))
            << ReadFile(output);
        const std::string before = ReadFile(settings + "/HKEY_LOCAL_MACHINE.reg");
        std::optional<HeldLock> lock;
        if (lockHeld) {
            lock.emplace(settings + "/HKEY_LOCAL_MACHINE.reg.lock");
            ASSERT_TRUE(lock->Held());
        } else {
            WriteFile(gate, "");
        }
        const Stopped stop = StopAndTime(pid, 10000);
        ASSERT_NE(stop.status, -1) << name << ": the player outlived its stop request";
        EXPECT_TRUE(WIFEXITED(stop.status) && WEXITSTATUS(stop.status) == 0)
            << name << ": " << ReadFile(output);
        std::printf("%s: ended %lld ms after the stop request\n", name,
                    static_cast<long long>(stop.ms));
        EXPECT_LE(stop.ms, 1500) << name;
        EXPECT_EQ(ReadFile(settings + "/HKEY_LOCAL_MACHINE.reg"), before) << name;
        EXPECT_TRUE(TempFilesIn(settings).empty()) << name;
        if (!lockHeld) {
            EXPECT_TRUE(FileExists(gate + ".held")) << "no sync was held";
            std::filesystem::remove(gate);
        }
    }
}

TEST_F(Installed, WithoutLogNoTraceIsWrittenAndNoViewerStarts) {
    WritePictures(1);
    pid_t pid = Start(Dummy());
    // Nothing to watch without the trace: give the show time to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    kill(pid, SIGTERM);
    ASSERT_NE(WaitChild(pid, 20000), -1);
    EXPECT_EQ(Setting("PicRndState"), "X");
    EXPECT_FALSE(FileExists(data + "ErrorLog.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(FileExists(record));
}

TEST_F(Installed, MissingDataFolderSaysSoAndLeavesFirstRunAlone) {
    std::string missing = temp.Path() + "/gone/";
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", missing);
    ASSERT_TRUE(RegWriteInt(RegScopedKey(HKEY_LOCAL_MACHINE, SettingsKey, true), "FirstRun", 7));
    pid_t pid = Start(Dummy());
    int status = WaitChild(pid, 20000);
    ASSERT_NE(status, -1);
    std::string said = ReadFile(output);
    EXPECT_NE(said.find("Data folder does not exist!"), std::string::npos) << said;
    EXPECT_NE(said.find("\"" + missing + "\""), std::string::npos) << said;
    EXPECT_EQ(RegReadInt(RegScopedKey(HKEY_LOCAL_MACHINE, SettingsKey, false), "FirstRun", -1), 7);
    EXPECT_EQ(Setting("InstDate"), "<none>");
}

TEST_F(Installed, PromotionalPageOpensInTheRegisteredBrowserEveryNinthDay) {
    // No pack: the show is skipped and the playback goes straight to its end.
    RegPutStr(HKEY_CLASSES_ROOT, "\\.html", "", "vorlatest.html");
    RegPutStr(HKEY_CLASSES_ROOT, "\\vorlatest.html\\shell\\open\\Command", "",
              "\"" + HelperPath("print_argv") + "\" --new-window \"%1\"");
    struct Case {
        int32_t daysAgo;
        bool opens;
    };
    for (const Case& c : {Case{9, true}, Case{4, false}, Case{13, false}, Case{18, true}}) {
        std::remove(record.c_str());
        std::string installed = std::to_string(Today() - c.daysAgo);
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstDate", installed);
        pid_t pid = Start(Dummy());
        ASSERT_NE(WaitChild(pid, 20000), -1) << c.daysAgo;
        EXPECT_EQ(FileExists(record), c.opens) << "day " << c.daysAgo;
        if (c.opens) {
            EXPECT_EQ(RecordedArgs(record),
                      (std::vector<std::string>{"--new-window", PromoPageUrl}));
        }
        EXPECT_EQ(Setting("InstDate"), installed);
    }
}

TEST_F(Installed, RegisteredProgramGetsTheArgumentAsOneLiteralArgument) {
    RegPutStr(HKEY_CLASSES_ROOT, "\\.vtest", "", "vtest");
    RegPutStr(HKEY_CLASSES_ROOT, "\\vtest\\shell\\open\\Command", "",
              "\"" + HelperPath("print_argv") + "\" -x \"%1\" %1x plain");
    const std::string hostile = "a b \"c\" 'd' $(touch pwned) `id`; e\\ %1 \\\"";
    setenv("VORLA_ARGV_OUT", record.c_str(), 1);
    OpenWithRegistered(".vtest", "open", hostile, true);
    unsetenv("VORLA_ARGV_OUT");
    EXPECT_EQ(RecordedArgs(record),
              (std::vector<std::string>{"-x", hostile, hostile + "x", "plain"}));
    EXPECT_FALSE(FileExists("pwned"));
    // Nothing registered: nothing starts.
    std::remove(record.c_str());
    OpenWithRegistered(".none", "open", hostile, true);
    EXPECT_FALSE(FileExists(record));
}

// Settings that cannot be read are named with their fault, not taken for a missing data
// folder; a FIFO among them blocks nothing.
TEST_F(Installed, UnreadableSettingsAreNamedNotTakenForAMissingFolder) {
    const std::string file = settings + "/HKEY_LOCAL_MACHINE.reg";
    const struct {
        const char* name;
        std::function<void()> damage;
        std::string settingsPath;
        std::string said;
    } cases[] = {
        {"random bytes", [&] { WriteFile(file, "\x91\xfe\x02 not settings \x7f\n"); }, settings,
         "\"" + file + "\" is damaged: line 1 cannot be understood."},
        {"a FIFO",
         [&] {
             std::filesystem::remove(file);
             mkfifo(file.c_str(), 0666);
         },
         settings, "\"" + file + "\" is a named pipe (FIFO), not a regular file."},
        {"a settings path that is a file", [&] { WriteFile(temp.Path() + "/plain", "x"); },
         temp.Path() + "/plain",
         "The settings folder \"" + temp.Path() + "/plain\" is a file, not a folder."},
    };
    for (const auto& c : cases) {
        c.damage();
        std::filesystem::remove(output);
        pid_t pid = Start(Env({{"SDL_VIDEODRIVER", "dummy"},
                               {"DISPLAY", Unset},
                               {"VORLA_SETTINGS_DIR", c.settingsPath}}));
        ASSERT_NE(WaitChild(pid, 20000), -1) << c.name << ": the player did not end";
        const std::string said = ReadFile(output);
        EXPECT_NE(said.find("Settings could not be read!\n" + c.said), std::string::npos)
            << c.name << ":\n"
            << said;
        EXPECT_EQ(said.find("Data folder does not exist!"), std::string::npos) << c.name;
    }
}

// Where the settings may be read but not written (a read-only set-up, a FIFO at the lock),
// the show still runs from the stored data folder, and the trace says why nothing is stored.
TEST_F(Installed, SettingsThatCannotBeWrittenStillPlayAndAreTraced) {
    const std::string file = settings + "/HKEY_LOCAL_MACHINE.reg";
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool unprivileged;
        std::string why;
    } cases[] = {
        {"a FIFO at the lock",
         [&] {
             std::filesystem::remove(file + ".lock");
             mkfifo((file + ".lock").c_str(), 0666);
         },
         false, "\"" + file + ".lock\" is a named pipe (FIFO), not a regular file"},
        {"a read-only folder",
         [&] {
             std::filesystem::remove(file + ".lock");
             WriteFile(file + ".lock", "");
             // Open to the unprivileged player: the way in, and its data folder for the log.
             chmod(temp.Path().c_str(), 0755);
             chmod(data.c_str(), 0777);
             chmod(settings.c_str(), 0555);
         },
         true, "\"" + settings},
    };
    for (const auto& c : cases) {
        c.prepare();
        std::filesystem::remove(data + "ErrorLog.txt");
        std::filesystem::remove(output);
        std::vector<std::string> argv{player, "log"};
        // Root may write anywhere: there the player runs as "nobody".
        if (c.unprivileged && geteuid() == 0)
            argv.insert(argv.begin(),
                        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        const pid_t pid = StartChild(argv, Dummy(), output);
        ASSERT_NE(WaitChild(pid, 20000), -1) << c.name << ": the player did not end";
        EXPECT_EQ(ReadFile(output).find("Data folder does not exist!"), std::string::npos)
            << c.name;
        const std::string log = Log();
        EXPECT_NE(log.find("ImgCount="), std::string::npos) << c.name << ":\n" << log;
        const size_t line = log.find("Settings not stored: ");
        ASSERT_NE(line, std::string::npos) << c.name << ":\n" << log;
        EXPECT_NE(log.substr(line, log.find('\n', line) - line).find(c.why), std::string::npos)
            << c.name << ":\n"
            << log;
        EXPECT_EQ(Setting("InstDate"), "<none>") << c.name;
    }
    chmod(settings.c_str(), 0755);
}

// A pack that yields no picture ends the show at once with a word to the user that names the
// file and the reason, and a failure status; the trace names the refused record. The first case
// is 20 records of 25 bytes, each asking for 30000 x 30000 x 8 bits.
TEST_F(Installed, APackWithoutPicturesIsExplained) {
    const std::string pack = data + "data.dat";
    RawRecord huge;
    huge.width = huge.height = 30000;
    huge.pixels = {1};
    RawRecord badHeader = PatternRecord(4, 4, [](int32_t, int32_t) { return 1; });
    badHeader.headerSize = 20;
    const struct {
        const char* name;
        std::function<void()> make;
        bool unprivileged;
        std::string said;
    } cases[] = {
        {"20 records asking for 900 MB each",
         [&] { WritePack(pack, std::vector<RawRecord>(20, huge)); }, false,
         "is damaged: the record at byte 0 is refused: picture buffer above the 320 MiB limit of "
         "one record."},
        {"an empty file", [&] { WritePack(pack, {}); }, false, "is empty."},
        {"a damaged header", [&] { WritePack(pack, {badHeader}); }, false,
         "is damaged: the record at byte 0 is refused: header size is not 24."},
        {"no file", [&] { std::filesystem::remove(pack); }, false, "does not exist."},
        {"a folder", [&] { std::filesystem::create_directory(pack); }, false,
         "is not a regular file."},
        {"a file the player may not read",
         [&] {
             std::filesystem::remove(pack);
             WritePictures(1);
             chmod(pack.c_str(), 0600);
             // Open to the unprivileged player: the way in, and its settings.
             chmod(temp.Path().c_str(), 0755);
             chmod(data.c_str(), 0755);
             chmod(settings.c_str(), 0755);
             chmod((settings + "/HKEY_LOCAL_MACHINE.reg").c_str(), 0644);
         },
         true, "cannot be read: Permission denied."},
    };
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "X.");
    for (const auto& c : cases) {
        c.make();
        std::filesystem::remove(data + "ErrorLog.txt");
        std::filesystem::remove(output);
        std::vector<std::string> argv{player, "log"};
        if (c.unprivileged) {
            if (geteuid() != 0) chmod(pack.c_str(), 0);
            // Root reads anything: there the player runs as "nobody".
            else
                argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups"});
        }
        const pid_t pid = StartChild(argv, Dummy(), output);
        const int status = WaitChild(pid, 20000);
        ASSERT_NE(status, -1) << c.name << ": the player did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
        // No display here: the box becomes one line on standard error, after the line that says
        // where the trace goes. The unprivileged player can write its trace neither in the data
        // folder nor in the home folder, and says so.
        const std::string noTrace = "VorlaMain: no trace: neither " + data + " nor " + temp.Path() +
                                    "/.local/state/vorlatic-effect/ can be written\n";
        const std::string trace = "VorlaMain: the trace goes to " + data + "ErrorLog.txt\n";
        EXPECT_EQ(ReadFile(output), (c.unprivileged && geteuid() == 0 ? noTrace : trace) +
                                        "Vorlamain: No pictures to show: \"" + pack + "\" " +
                                        c.said + "\n")
            << c.name;
        EXPECT_EQ(Setting("PicRndState"), "X.") << c.name;
        if (std::string(c.said).find("the record at byte 0") != std::string::npos) {
            EXPECT_NE(Log().find("Pack record at byte 0 refused: "), std::string::npos)
                << c.name << ":\n"
                << Log();
        }
    }
}

// Without a usable X display the show never falls back to a text-mode driver: one line says
// so, and the status is a failure.
TEST_F(Installed, WithoutAUsableDisplayTheShowSaysSoAndFails) {
    WritePictures(1);
    // A dead server: a port where nothing listens any more.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    const int deadDisplay = ntohs(address.sin_port) - 6000;
    // A refused connection: a server that takes only clients holding its cookie.
    const std::string cookies = temp.Path() + "/cookies";
    PackBytes entry{0xff, 0xff, 0, 0, 0, 0, 0, 18};
    for (char c : std::string("MIT-MAGIC-COOKIE-1"))
        entry.push_back(uint8_t(c));
    entry.insert(entry.end(), {0, 16});
    entry.resize(entry.size() + 16, 0x5a);
    WriteBytes(cookies, entry);
    Xvfb guarded("640x480x24", {"-auth", cookies});
    ASSERT_TRUE(guarded.Running());
    const struct {
        const char* name;
        EnvChanges env;
    } cases[] = {
        {"no DISPLAY", {{"DISPLAY", Unset}, {"SDL_VIDEODRIVER", Unset}}},
        {"a dead server",
         {{"DISPLAY", "127.0.0.1:" + std::to_string(deadDisplay)}, {"SDL_VIDEODRIVER", Unset}}},
        {"a refused connection, a text driver asked for",
         {{"DISPLAY", guarded.Display()},
          {"XAUTHORITY", temp.Path() + "/none"},
          {"SDL_VIDEODRIVER", "caca"}}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(output);
        const int status = WaitChild(Start(Env(c.env)), 20000);
        ASSERT_NE(status, -1) << c.name << ": the player did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
        const std::string said = ReadFile(output);
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << c.name << ": escape codes";
        // The server's own reason may come first: it prints it itself.
        const size_t line = said.find("VorlaMain: cannot open the screen: ");
        ASSERT_NE(line, std::string::npos) << c.name << ":\n" << said;
        EXPECT_EQ(said.find('\n', line), said.size() - 1) << c.name << ":\n" << said;
        EXPECT_LT(said.size(), 200u) << c.name << ":\n" << said;
    }
}

// A command line the player does not understand is said with the usage, under the name the
// player was started as, and nothing is shown: before, an unknown option took the whole screen.
TEST_F(Installed, CommandLineMistakesAreSaidWithTheUsageAndNothingShows) {
    WritePictures(1);
    const std::string name = player.substr(player.rfind('/') + 1);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"--delay", "abc"}, 2, "--delay abc: not a whole number"},
        {{"--delay", "0"}, 2, "--delay 0: out of range 1..40"},
        {{"--root", "--window-id"}, 2, "--window-id needs a value"},
        // A mistyped photo folder is said, never replaced in silence by another choice.
        {{"--images", temp.Path() + "/Pictrues"},
         2,
         "--images " + temp.Path() + "/Pictrues: the folder does not exist"},
        {{"--help"}, 0, "--delay MS"},
        {{"--version"}, 0, " (Vorlatic Effect) "},
    };
    for (const auto& c : cases) {
        const std::string label = ::testing::PrintToString(c.args);
        std::filesystem::remove(output);
        const int status = WaitChild(Start(Dummy(), c.args), 20000);
        ASSERT_NE(status, -1) << label << ": the player did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << label << status;
        const std::string said = ReadFile(output);
        EXPECT_NE(said.find(c.says), std::string::npos) << label << ":\n" << said;
        if (c.args[0] != "--version") {
            EXPECT_NE(said.find("Usage: " + name + " "), std::string::npos) << label << said;
        } else {
            EXPECT_EQ(said.rfind(name + " (Vorlatic Effect) ", 0), 0u) << said;
        }
        EXPECT_EQ(Setting("PicRndState"), "<none>") << label << ": a show ran";
    }
}

} // namespace
