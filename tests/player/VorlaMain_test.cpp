// VorlaMain as a user runs it: the real program in an installed layout (a data folder holding
// the program and a pack, "InstFolder" in a private settings folder), on SDL's dummy video
// driver or full screen on a private Xvfb. Recording stand-ins take the place of xdg-open and
// of the registered browser, so no real viewer ever starts.
#include "../support/TestKit.h"
#include "PackFile.h"
#include "framework/settings/Common1.h"
#include "framework/settings/RegWrap.h"
#include "player/MainUnit.h"

#include <gtest/gtest.h>

#include <sys/file.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

namespace fs = std::filesystem;

// The player's single-instance marker is one per user, so players of different tests must
// not overlap; this lock serialises them across test processes.
class InstanceLock {
  public:
    InstanceLock() {
        fd_ = open("/tmp/vorlatic-effect-player-tests.lock", O_CREAT | O_RDWR, 0600);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~InstanceLock() {
        if (fd_ >= 0) close(fd_);
    }

  private:
    int fd_ = -1;
};

// Reads NUL-separated "arg=" records of the print_argv helper.
std::vector<std::string> RecordedArgs(const std::string& path) {
    std::vector<std::string> args;
    std::string text = ReadFile(path);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        if (item.rfind("arg=", 0) == 0) args.push_back(item.substr(4));
        start = end + 1;
    }
    return args;
}

class Installed : public ::testing::Test {
  public:
    InstanceLock lock;
    TempDir temp;
    std::string data = temp.Path() + "/data/";
    std::string settings = temp.Path() + "/settings";
    std::string bin = temp.Path() + "/bin";
    std::string record = temp.Path() + "/record";
    std::string output = temp.Path() + "/output.txt";
    std::string player = data + "VorlaMain";

    void SetUp() override {
        fs::create_directories(data);
        fs::create_directories(settings);
        fs::create_directories(bin);
        fs::copy_file(std::string(VORLA_BUILD_DIR) + "/player/VorlaMain", player);
        fs::create_symlink(HelperPath("print_argv"), bin + "/xdg-open");
        setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", data);
    }
    void TearDown() override { unsetenv("VORLA_SETTINGS_DIR"); }

    void WritePictures(int count) {
        std::vector<PackRecord> records;
        for (int i = 0; i < count; ++i)
            records.push_back(PatternRecord(640, 480, [i](int32_t x, int32_t y) {
                return (x + y + 40 * i) % 256;
            }));
        WritePack(data + "data.dat", records);
    }
    std::string Setting(const std::string& name) {
        return RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, name, "<none>");
    }
    EnvChanges Env(EnvChanges extra) {
        extra.emplace("VORLA_SETTINGS_DIR", settings);
        extra.emplace("VORLA_ARGV_OUT", record);
        extra.emplace("PATH", bin + ":" + getenv("PATH"));
        extra.emplace("HOME", temp.Path());
        extra.emplace("ASAN_OPTIONS", "detect_leaks=0");
        return extra;
    }
    EnvChanges Dummy() { return Env({{"SDL_VIDEODRIVER", "dummy"}, {"DISPLAY", Unset}}); }
    pid_t Start(const EnvChanges& env, std::vector<std::string> args = {}) {
        args.insert(args.begin(), player);
        return StartChild(args, env, output);
    }
    std::string Log() { return ReadFile(data + "ErrorLog.txt"); }
};

int32_t Today() { return DayNumber(int64_t(std::time(nullptr))); }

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

    kill(pid, SIGTERM);
    status = WaitChild(pid, 20000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);

    // A first run shows its pictures in a fixed order (picker seed 0): index 0 first.
    EXPECT_EQ(Setting("PicRndState"), "X..");
    EXPECT_FALSE(ReadFirstRun());
    EXPECT_EQ(Setting("InstDate"), std::to_string(Today()));
    std::string log = Log();
    for (const char* line : {"SDLWrapper", "Video driver: dummy", "ImgCount=3"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    // The log goes to the user's viewer by its full path.
    ASSERT_TRUE(WaitFor([&] { return !RecordedArgs(record).empty(); }, 5000));
    EXPECT_EQ(RecordedArgs(record), std::vector<std::string>{data + "ErrorLog.txt"});
}

TEST_F(Installed, WithoutLogNoTraceIsWrittenAndNoViewerStarts) {
    WritePictures(1);
    pid_t pid = Start(Dummy(), {"LOG"});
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
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(RegOpenKey(reg, SettingsKey, true));
    RegWriteInt(reg, "FirstRun", 7);
    RegFree(reg);
    pid_t pid = Start(Dummy());
    int status = WaitChild(pid, 20000);
    ASSERT_NE(status, -1);
    std::string said = ReadFile(output);
    EXPECT_NE(said.find("Data folder does not exist!"), std::string::npos) << said;
    EXPECT_NE(said.find("\"" + missing + "\""), std::string::npos) << said;
    reg = RegCreate(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(RegOpenKey(reg, SettingsKey, false));
    EXPECT_EQ(RegReadInt(reg, "FirstRun", -1), 7);
    RegFree(reg);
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

} // namespace
