#include "platform/XsConfig.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string Ours = "vorlatic-effect --root";
// "programs" as written for a list, one entry per line, as xscreensaver writes it.
std::string Programs(const std::vector<std::string>& lines) {
    std::string text = "programs:\t\t\t\t\t\t\t\t      \\\n";
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? "\t\t\t    \\n\\\n" : "\n");
    return text;
}

TEST(XsSelectProgram, AddsSelectsAndLeavesTheRestAlone) {
    const std::string defaults = "maze --root \\n- GL: \tsuperquadrics --root \\n";
    const std::string other = "timeout:\t0:10:00\n! programs: not this one\nlock:\t\tFalse\n";
    struct Case {
        const char* name;
        std::string text, defaults, expected; // expected empty: no change
    };
    const Case cases[] = {
        {"no file: the system's list plus ours", "", defaults,
         Programs({"\t\t\t\tmaze --root", "- GL: \tsuperquadrics --root",
                   "\t\t\t\tvorlatic-effect --root"}) +
             "mode:\t\tone\nselected:\t2\n"},
        {"no file and no system list", "", "",
         Programs({"\t\t\t\tvorlatic-effect --root"}) + "mode:\t\tone\nselected:\t0\n"},
        {"a file without programs: the other lines stay, mode changes in place",
         "timeout:\t0:10:00\nmode:\t\trandom\nlock:\t\tFalse", defaults,
         "timeout:\t0:10:00\nmode:\t\tone\nlock:\t\tFalse\n" +
             Programs({"\t\t\t\tmaze --root", "- GL: \tsuperquadrics --root",
                       "\t\t\t\tvorlatic-effect --root"}) +
             "selected:\t2\n"},
        {"ours already selected: nothing changes",
         other + "mode:   One\nselected: 1\nprograms: maze --root \\n\\\n  vorlatic-effect --root"
                 "\\n\\\n  qix --root\n",
         defaults, ""},
        {"ours listed but not selected: only mode and selected change",
         "mode:\t\trandom\nprograms: maze --root \\n\\\n  vorlatic-effect --root\nselected: 0\n" +
             other,
         defaults,
         "mode:\t\tone\nprograms: maze --root \\n\\\n  vorlatic-effect --root\nselected:\t1\n" +
             other},
        {"ours disabled: enabled where it stands",
         "programs:\\\n  qix --root\\n\\\n-  GL: vorlatic-effect --root --delay 5\\n\\\n"
         "  maze --root\nmode: one\nselected: 1\n" +
             other,
         defaults,
         Programs({"\t\t\t\tqix --root", "\t\t\t\tGL: vorlatic-effect --root --delay 5",
                   "\t\t\t\tmaze --root"}) +
             "mode: one\nselected: 1\n" + other},
        {"the index counts disabled, named and tagged entries, and skips blank ones",
         "programs:\t\\\n- qix --root\\n\\\n  \\n\\\n GL: \"Gears (fast)\" gears --root\\n\\\n"
         "-\t\"Vorla\" /opt/v/libexec/xscreensaver/vorlatic-effect --root\\n\\\n maze --root\n",
         "",
         Programs({"- qix --root", "\t\t\t\tGL: \"Gears (fast)\" gears --root",
                   "\t\t\t\t\"Vorla\" /opt/v/libexec/xscreensaver/vorlatic-effect --root",
                   "\t\t\t\tmaze --root"}) +
             "mode:\t\tone\nselected:\t2\n"},
        {"a program of a similar name is not ours",
         "programs: vorlatic-effect-old --root\\n xvorlatic-effect\\n vorlatic-effect.sh\n", "",
         Programs({"\t\t\t\tvorlatic-effect-old --root", "\t\t\t\txvorlatic-effect",
                   "\t\t\t\tvorlatic-effect.sh", "\t\t\t\tvorlatic-effect --root"}) +
             "mode:\t\tone\nselected:\t3\n"},
        {"an escaped backslash before n does not separate entries",
         "programs: sh -c 'echo a\\\\nb'\\n vorlatic-effect --root\nmode: one\nselected: 1\n", "",
         ""},
        {"the last programs line is the one in force",
         "programs: vorlatic-effect --root\nprograms: maze --root\n", "",
         "programs: vorlatic-effect --root\n" +
             Programs({"\t\t\t\tmaze --root", "\t\t\t\tvorlatic-effect --root"}) +
             "mode:\t\tone\nselected:\t1\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        const bool changed = XsSelectProgram(text, c.defaults, Ours);
        EXPECT_EQ(changed, !c.expected.empty()) << c.name;
        EXPECT_EQ(text, c.expected.empty() ? c.text : c.expected) << c.name;
        // Running it again changes nothing more.
        std::string again = text;
        EXPECT_FALSE(XsSelectProgram(again, c.defaults, Ours)) << c.name;
        EXPECT_EQ(again, text) << c.name;
    }
}

TEST(XsSelectProgram, RecognisesItsOwnNamedAndQuotedEntry) {
    const std::string entry =
        XsHackEntry("/opt/my saver/libexec/xscreensaver/vorlatic-effect", "Vorlatic Effect");
    std::string text = "programs: maze --root\n";
    ASSERT_TRUE(XsSelectProgram(text, "", entry));
    EXPECT_NE(text.find("\"Vorlatic Effect\"  '/opt/my saver/libexec/xscreensaver/vorlatic-effect' "
                        "--root"),
              std::string::npos)
        << text;
    EXPECT_FALSE(XsSelectProgram(text, "", entry)) << text;
    // The same program under another name or with other options is the same hack.
    EXPECT_FALSE(XsSelectProgram(text, "", "\"Other\" /opt/x/vorlatic-effect --root --delay 3"))
        << text;
}

TEST(XsHackEntry, BareNameInTheHackFolderFullPathElsewhere) {
    const struct {
        const char* path;
        const char* name;
        const char* entry;
    } cases[] = {
        {"/usr/libexec/xscreensaver/vorlatic-effect", "Vorlatic Effect",
         "\"Vorlatic Effect\"  vorlatic-effect --root"},
        {"/usr/local/libexec/xscreensaver/vorlatic-effect", "V",
         "\"V\"  /usr/local/libexec/xscreensaver/vorlatic-effect --root"},
        {"/usr/libexec/xscreensaver/sub/vorlatic-effect", "V",
         "\"V\"  /usr/libexec/xscreensaver/sub/vorlatic-effect --root"},
        {"/opt/my saver/vorlatic-effect", "V", "\"V\"  '/opt/my saver/vorlatic-effect' --root"},
        {"/opt/$HOME;rm/vorlatic-effect", "V", "\"V\"  '/opt/$HOME;rm/vorlatic-effect' --root"},
        {"/opt/a\\b/vorlatic-effect", "V", "\"V\"  '/opt/a\\\\b/vorlatic-effect' --root"},
        // What neither the shell's quotes nor the file's escapes could carry.
        {"/opt/it's/vorlatic-effect", "V", ""},
        {"/opt/a\nb/vorlatic-effect", "V", ""},
        {"/usr/libexec/xscreensaver/vorlatic-effect", "Say \"hi\"", ""},
        {"/usr/libexec/xscreensaver/vorlatic-effect", "a\\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XsHackEntry(c.path, c.name), c.entry) << c.path << " " << c.name;
}

TEST(XsDefaultPrograms, TakesTheProgramsResourceOfAnAppDefaultsFile) {
    const std::string appDefaults = "! comment\n*mode:\t\t\trandom\n"
                                    "*programs:\t\t\t\t      \\\n"
                                    "\t\t\t\tmaze --root\t\t\t    \\n\\\n"
                                    "- GL: \t\t\tsuperquadrics --root\t    \\n\n"
                                    "*other:\tx\n";
    EXPECT_EQ(XsDefaultPrograms(appDefaults),
              "maze --root\t\t\t    \\n- GL: \t\t\tsuperquadrics --root\t    \\n");
    EXPECT_EQ(XsDefaultPrograms("XScreenSaver.programs: qix\n"), "qix");
    EXPECT_EQ(XsDefaultPrograms("*mode: one\n"), "");
}

class XsFiles : public ::testing::Test {
  protected:
    TempDir temp;
    std::string user = temp.File(".xscreensaver");
    std::string defaults = temp.File("XScreenSaver");

    void SetUp() override {
        std::ofstream(defaults) << "*programs:\t\\\n\tmaze --root\\n\\\n\tqix --root\\n\n";
    }
    static ino_t Inode(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

TEST_F(XsFiles, CreatesTheFileAndLeavesItUntouchedTheSecondTime) {
    ASSERT_TRUE(XsInstallProgram(user, defaults, Ours));
    EXPECT_EQ(ReadFile(user),
              Programs({"\t\t\t\tmaze --root", "\t\t\t\tqix --root", "\t\t\t\t" + Ours}) +
                  "mode:\t\tone\nselected:\t2\n");
    EXPECT_EQ(Mode(user), 0644u);
    const ino_t first = Inode(user);
    ASSERT_TRUE(XsInstallProgram(user, defaults, Ours));
    EXPECT_EQ(Inode(user), first) << "an unchanged file was written again";
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(XsFiles, KeepsThePermissionsAndWritesThroughALink) {
    const std::string target = temp.File("dotfiles-xscreensaver");
    std::ofstream(target) << "mode: random\n";
    chmod(target.c_str(), 0600);
    std::filesystem::create_symlink("dotfiles-xscreensaver", user);
    ASSERT_TRUE(XsInstallProgram(user, defaults, Ours));
    EXPECT_TRUE(std::filesystem::is_symlink(user));
    EXPECT_EQ(Mode(target), 0600u);
    EXPECT_EQ(ReadFile(target),
              "mode:\t\tone\n" +
                  Programs({"\t\t\t\tmaze --root", "\t\t\t\tqix --root", "\t\t\t\t" + Ours}) +
                  "selected:\t2\n");
}

TEST_F(XsFiles, ADanglingLinkOrAMissingSystemFileIsHandled) {
    std::filesystem::create_symlink("nowhere/xscreensaver", user);
    EXPECT_FALSE(XsInstallProgram(user, defaults, Ours));
    EXPECT_FALSE(std::filesystem::exists(temp.File("nowhere")));
    std::filesystem::remove(user);
    ASSERT_TRUE(XsInstallProgram(user, temp.File("missing"), Ours));
    EXPECT_EQ(ReadFile(user), Programs({"\t\t\t\t" + Ours}) + "mode:\t\tone\nselected:\t0\n");
}

TEST(XsDaemonInstalled, LooksForAnExecutableInPath) {
    TempDir temp;
    const std::string saved = getenv("PATH");
    std::filesystem::create_directories(temp.File("yes"));
    std::filesystem::create_directories(temp.File("no/xscreensaver")); // a folder is no program
    std::ofstream(temp.File("yes/xscreensaver")) << "#!/bin/sh\n";
    const struct {
        std::string path;
        bool mode755, found;
    } cases[] = {
        {temp.File("no") + ":" + temp.File("yes"), true, true},
        {temp.File("yes"), false, false},
        {temp.File("no"), true, false},
        {"", true, false},
    };
    for (const auto& c : cases) {
        chmod(temp.File("yes/xscreensaver").c_str(), c.mode755 ? 0755 : 0644);
        setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(XsDaemonInstalled(), c.found) << c.path << (c.mode755 ? " 755" : " 644");
    }
    setenv("PATH", saved.c_str(), 1);
}

} // namespace
