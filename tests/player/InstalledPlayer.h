// An installed player for end-to-end tests: a data folder holding VorlaMain and a pack,
// "InstFolder" in a private settings folder, and print_argv standing in for xdg-open.
#pragma once

#include "../support/TestKit.h"
#include "framework/process/ProcessControl.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "player/PlayerMain.h"
#include "tests/support/PackFixtures.h"

#include <gtest/gtest.h>

#include <ctime>

// The player's single-instance marker is one per user, so players of different tests must
// not overlap; this lock serialises them across test processes. A turn begins once no player
// holds the marker (the player of the turn before may still be ending), or after two minutes,
// when the test's own show meets it.
class InstanceLock : public TestLock {
  public:
    InstanceLock() : TestLock("player-tests") {
        WaitFor([] { return !SemExists(PlayerSemaphore); }, 120000);
    }
};

// Reads NUL-separated "arg=" records of the print_argv helper.
inline std::vector<std::string> RecordedArgs(const std::string& path) {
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
        // A player of someone else's (a developer's show) holds the marker for a while.
        ASSERT_TRUE(WaitFor([] { return !SemExists(PlayerSemaphore); }, 120000))
            << "another player keeps running";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(settings);
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(std::string(VORLA_BUILD_DIR) + "/player/VorlaMain", player);
        std::filesystem::create_symlink(HelperPath("print_argv"), bin + "/xdg-open");
        setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", data);
    }
    void TearDown() override { unsetenv("VORLA_SETTINGS_DIR"); }

    void WritePictures(int count) {
        std::vector<RawRecord> records;
        for (int i = 0; i < count; ++i)
            records.push_back(PatternRecord(
                640, 480, [i](int32_t x, int32_t y) { return (x + y + 40 * i) % 256; }));
        WritePack(data + "data.dat", records);
    }
    std::string Setting(const std::string& name) {
        return RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, name, "<none>");
    }
    EnvChanges Env(EnvChanges extra) {
        extra.emplace("VORLA_SETTINGS_DIR", settings);
        extra.emplace("VORLA_ARGV_OUT", record);
        extra.emplace("PATH", bin + ":" + getenv("PATH"));
        // The player's own home, with every base directory in it as a new user has them.
        extra.emplace("HOME", temp.Path());
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            extra.emplace(name, Unset);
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

inline int32_t Today() {
    return DayNumber(int64_t(std::time(nullptr)));
}
