#include "platform/Registry.h"

#include "framework/settings/Common1.h"
#include "framework/settings/RegWrap.h"
#include "tests/support/Children.h"
#include "tests/support/SettingsDir.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string Hklm = "HKEY_LOCAL_MACHINE.reg";
const std::string TestKey = "\\Software\\Test";

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

TEST(RegFile, FormatsAndParsesEveryValueExactly) {
    QregTree tree;
    QregKey& key = RegTreeAddKey(tree, "Software\\Odd ] key");
    RegKeySetValue(key, {"", REG_SZ, std::string("default\0", 8)});
    RegKeySetValue(key, {"quote\"and\\slash", REG_SZ, std::string("\"\\ \xff\0", 5)});
    RegKeySetValue(key, {"control", REG_SZ, std::string("a\r\nb\0", 5)});
    RegKeySetValue(key, {"noNul", REG_SZ, "abc"});
    RegKeySetValue(key, {"empty", REG_SZ, ""});
    RegKeySetValue(key, {"expand", REG_EXPAND_SZ, std::string("%X%\0", 4)});
    RegKeySetValue(key, {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)});
    RegKeySetValue(key, {"short", REG_DWORD, std::string("\x01\x02", 2)});
    RegKeySetValue(key, {"binary", REG_BINARY, std::string(300, '\x5a')});
    RegTreeAddKey(tree, "");
    std::string text = RegFileFormat(tree, "HKEY_CURRENT_USER");
    EXPECT_NE(text.find("\"dword\"=dword:12345678\n"), std::string::npos) << text;

    QregTree back;
    ASSERT_TRUE(RegFileParse(text, "HKEY_CURRENT_USER", back)) << text;
    ASSERT_EQ(back.keys.size(), tree.keys.size());
    for (size_t k = 0; k < tree.keys.size(); ++k) {
        EXPECT_EQ(back.keys[k].path, tree.keys[k].path);
        ASSERT_EQ(back.keys[k].values.size(), tree.keys[k].values.size());
        for (size_t v = 0; v < tree.keys[k].values.size(); ++v) {
            EXPECT_EQ(back.keys[k].values[v].name, tree.keys[k].values[v].name);
            EXPECT_EQ(back.keys[k].values[v].type, tree.keys[k].values[v].type);
            EXPECT_EQ(back.keys[k].values[v].data, tree.keys[k].values[v].data);
        }
    }
}

TEST(RegFile, AcceptsHandWrittenFormsAndRejectsDamage) {
    QregTree tree;
    const std::string good = "REGEDIT4\r\n; a comment\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"
                             "\"Hex\"=hex:01,02,\\\r\n  03\r\n\"D\"=dword:1F\r\n";
    ASSERT_TRUE(RegFileParse(good, "HKEY_CURRENT_USER", tree));
    ASSERT_EQ(tree.keys.size(), 1u);
    EXPECT_EQ(tree.keys[0].values[0].data, std::string("\x01\x02\x03"));
    EXPECT_EQ(tree.keys[0].values[1].data, std::string("\x1f\0\0\0", 4));

    const char* damaged[] = {
        "",
        "REGEDIT5\n",
        "[HKEY_CURRENT_USER\\A]\n",
        "REGEDIT4\n\"v\"=\"before any key\"\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"bad \\n escape\"\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1,02\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=-\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\ngarbage\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"torn",
    };
    for (const char* text : damaged) {
        EXPECT_FALSE(RegFileParse(text, "HKEY_CURRENT_USER", tree)) << text;
        EXPECT_TRUE(tree.keys.empty());
    }
}

TEST(RegistryStore, ConcurrentWritersBothPersist) {
    SettingsDir dir;
    const int count = 60;
    pid_t a = StartHelper("reg_writer", {"count", "A", std::to_string(count)});
    pid_t b = StartHelper("reg_writer", {"count", "B", std::to_string(count)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(ProcWait(a), 0);
    EXPECT_EQ(ProcWait(b), 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "A" + std::to_string(i), "lost"),
                  std::to_string(i));
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "B" + std::to_string(i), "lost"),
                  std::to_string(i));
    }
}

TEST(RegistryStore, KilledWriterLeavesOldOrNewFile) {
    SettingsDir dir;
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        pid_t writer = StartHelper("reg_writer", {"forever", "200000"});
        ASSERT_GT(writer, 0);
        // Let it write at least once more, reading all the while: every file a reader
        // meets must be whole. Then kill it somewhere inside a write.
        int torn = 0;
        auto whole = [&] {
            QregTree tree;
            bool exists = dir.Has(Hklm);
            std::string text = dir.Get(Hklm);
            if (exists && !RegFileParse(text, "HKEY_LOCAL_MACHINE", tree)) ++torn;
            return text.find("\"Counter\"=dword:") != std::string::npos &&
                   text.find("\"Counter\"=dword:00000000") == std::string::npos;
        };
        ASSERT_TRUE(WaitFor(whole, 20000));
        auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 30000);
        while (std::chrono::steady_clock::now() < end)
            whole();
        EXPECT_EQ(torn, 0) << "round " << round;
        kill(writer, SIGKILL);
        ProcWait(writer);

        QregTree tree;
        std::string text = dir.Get(Hklm);
        ASSERT_TRUE(RegFileParse(text, "HKEY_LOCAL_MACHINE", tree)) << "round " << round;
        Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(RegOpenKey(reg, TestKey, false));
        std::string payload = RegReadStr(reg, "Payload", "");
        int counter = RegReadInt(reg, "Counter", -1);
        RegFree(reg);
        EXPECT_EQ(payload.size(), 200000u);
        EXPECT_EQ(payload.find_first_not_of(payload[0]), std::string::npos);
        EXPECT_GE(counter, 0);
        EXPECT_TRUE(FilesStartingWith(dir.Path(), Hklm + ".damaged").empty());
        // A later writer is not disturbed by the dead one's leftovers.
        RegPutStr(HKEY_LOCAL_MACHINE, TestKey, "After", std::to_string(round));
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "After", ""), std::to_string(round));
    }
}

TEST(RegistryStore, DamagedFileGivesDefaultsAndIsKeptAside) {
    SettingsDir dir;
    const std::string damaged = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]\n"
                                "\"FrameDelay\"=dword:00000020\n\"InstFolder\"=\"/opt/vor";
    dir.Put(Hklm, damaged);
    EXPECT_EQ(ReadInstFolder(), "");
    EXPECT_EQ(dir.Get(Hklm), damaged); // reading leaves it alone
    EXPECT_EQ(ReadFrameDelay(), 17);   // opens with creating: a write
    WriteFrameDelay(25);
    EXPECT_EQ(ReadFrameDelay(), 25);

    std::vector<std::string> aside = FilesStartingWith(dir.Path(), Hklm + ".damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(dir.Get(aside[0]), damaged);

    // Damaged again: the first copy set aside is not overwritten by the second.
    dir.Put(Hklm, damaged + "2");
    WriteFrameDelay(26);
    aside = FilesStartingWith(dir.Path(), Hklm + ".damaged-");
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(ReadFrameDelay(), 26);
}

// Root may write anywhere, so the refusal is checked in a child that becomes "nobody".
TEST(RegistryStore, RefusedAccessGivesDefaultsAndDropsWrites) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    SettingsDir dir;
    WriteFrameDelay(30);
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", "/opt/vorla");
    // Readable for everybody, writable only for root.
    chmod(dir.Path().c_str(), 0755);
    const std::string before = dir.Get(Hklm);
    ASSERT_EQ(ReadFrameDelay(), 30);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(100);
        int failures = 0;
        if (ReadFrameDelay() != 17) failures |= 1;
        if (ReadInstFolder() != "") failures |= 2;
        if (!ReadFirstRun()) failures |= 4;
        WriteFrameDelay(5);
        WriteFirstRun(false);
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "x");
        if (RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "d") != "d") failures |= 8;
        _exit(failures);
    }
    int status = ProcWait(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Get(Hklm), before);
    EXPECT_EQ(ReadFrameDelay(), 30);
}

} // namespace

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old, hadOld_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvVar() { hadOld_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

TEST(RegistryStore, SettingsFolderFollowsTheEnvironment) {
    struct Case {
        const char* settings;
        const char* config;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/s/dir/", "/c", "/h", "/s/dir"},
        {nullptr, "/c", "/h", "/c/vorlatic-effect"},
        {"", "/c", "/h", "/c/vorlatic-effect"},
        {nullptr, "relative", "/h", "/h/.config/vorlatic-effect"},
        {nullptr, nullptr, "/h", "/h/.config/vorlatic-effect"},
    };
    for (const Case& c : cases) {
        EnvVar settings("VORLA_SETTINGS_DIR", c.settings);
        EnvVar config("XDG_CONFIG_HOME", c.config);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(RegSettingsFolder(), c.expected);
        EXPECT_EQ(RegRootFile(HKEY_CLASSES_ROOT),
                  std::string(c.expected) + "/HKEY_CLASSES_ROOT.reg");
    }
    EnvVar settings("VORLA_SETTINGS_DIR", nullptr);
    EnvVar config("XDG_CONFIG_HOME", nullptr);
    EnvVar home("HOME", nullptr);
    EXPECT_EQ(RegSettingsFolder(),
              std::string(getpwuid(getuid())->pw_dir) + "/.config/vorlatic-effect");
}

} // namespace
