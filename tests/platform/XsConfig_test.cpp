/*
 * Checks how a program's entry gets into the "programs" list of an xscreensaver settings file, is
 * made the selected one and is taken out again. The text functions are tested on strings alone,
 * where selecting edits the text in place and hands back a record that the undo needs. The XsFiles
 * tests then run the same edit through real files in a temporary folder, looking at links,
 * permissions, refusals and leftovers. The last tests cover what is read from the surroundings:
 * the image folder setting and the daemon in PATH. Most expected texts are built with Programs, so
 * its spacing has to match what the code writes, tab for tab.
 */
#include "platform/XsConfig.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The entry that most tests select. The cases below match it by the program's file name, so a
// path, a title or other options in a list still count as this entry.
const std::string Ours = "vorlatic-effect --root";
// "programs" as written for a list, one entry per line, as xscreensaver writes it.
std::string Programs(const std::vector<std::string>& lines) {
    // The backslash before the line end continues the value on the next line, so the list must
    // hold at least one entry or the line after it would be drawn into the value.
    std::string text = "programs:\t\t\t\t\t\t\t\t      \\\n";
    // Each entry but the last ends in a literal backslash and n, which separates entries, and then
    // a backslash before the real line end, which continues the value. The last one gets a plain
    // line end, which closes it.
    for (size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? "\t\t\t    \\n\\\n" : "\n");
    return text;
}

// The same text with CR LF line ends, as an editor on another system may leave it.
std::string CrLf(const std::string& text) {
    // Expects bare LF line ends: a text that already has CR LF would come out with two CRs per
    // line.
    std::string result;
    for (char c : text)
        result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

TEST(XsSelectProgram, AddsSelectsAndLeavesTheRestAlone) {
    // The separators here are a literal backslash and n, the form XsDefaultPrograms returns. The
    // one at the end adds no empty entry: the list counts as two, which puts an appended entry at
    // index 2.
    const std::string defaults = "maze --root \\n- GL: \tsuperquadrics --root \\n";
    // The "!" line is a comment that mentions programs, so a search that ignored the marker would
    // edit the wrong line.
    const std::string other = "timeout:\t0:10:00\n! programs: not this one\nlock:\t\tFalse\n";
    struct Case {
        const char* name;
        std::string text, defaults, expected; // expected empty: no change
    };
    // "selected" is a zero-based index that counts disabled entries and skips blank ones: in the
    // Gears case qix is 0, Gears 1, Vorla 2 and maze 3, so 2 is written. In the escaped backslash
    // case the file holds two backslashes before the n; the first escapes the second, so sh stays
    // one entry at 0, ours is at 1 as selected already says, and nothing changes.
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
    // Each file also with CR LF line ends: continuations still join, and the lines written
    // take the file's own ends.
    for (bool crlf : {false, true}) {
        for (const Case& c : cases) {
            if (crlf && c.text.empty()) continue; // no line ends to keep
            const std::string name = std::string(c.name) + (crlf ? " (CR LF)" : "");
            const std::string original = crlf ? CrLf(c.text) : c.text;
            const std::string expected = crlf ? CrLf(c.expected) : c.expected;
            std::string text = original;
            // The call rewrites text, so the comparison on the next line must come after it. Where
            // no change is expected, the text has to stay equal to the original byte for byte,
            // spacing included.
            EXPECT_EQ(XsSelectProgram(text, c.defaults, Ours).changed, !expected.empty()) << name;
            EXPECT_EQ(text, expected.empty() ? original : expected) << name;
            // Running it again changes nothing more.
            std::string again = text;
            // Works on a copy, so that text still holds the first result to compare with.
            EXPECT_FALSE(XsSelectProgram(again, c.defaults, Ours).changed) << name;
            EXPECT_EQ(again, text) << name;
        }
    }
}

// What /d did, taken back: a list in xscreensaver's own form comes back as it was, and a user
// who has chosen again since keeps that choice.
TEST(XsUnselectProgram, TakesBackWhatTheSelectionDid) {
    const std::string list = Programs({"\t\t\t\tmaze --root", "\t\t\t\tqix --root"});
    // The list as it stands after ours was appended: maze 0, qix 1, ours 2.
    const std::string withOurs =
        Programs({"\t\t\t\tmaze --root", "\t\t\t\tqix --root", "\t\t\t\t" + Ours});
    // An empty expected means that the original must come back. The missing file case therefore
    // has to spell its result out, as its original is empty too.
    struct Case {
        const char* name;
        std::string original; // before the selection
        std::string between;  // what the user did after it; empty: nothing
        std::string expected; // after taking it back
    };
    // The undo depends on what the selection did: an added entry is removed, an enabled one gets
    // its "-" back, and one that was already listed stays. In the last case qix is selected at 2
    // with ours before it at 1; removing ours moves qix to 1, so the index has to follow although
    // the user's choice does not change.
    const Case cases[] = {
        {"added, with mode and selection",
         "timeout:\t0:10:00\nmode:\t\trandom\n" + list + "selected:\t1\n", "", ""},
        {"added to a file without mode and selection", "timeout:\t0:10:00\n" + list, "", ""},
        {"added to a missing file: the system's list stays, the defaults return", "", "",
         Programs({"\t\t\t\tmaze --root", "\t\t\t\tqix --root"})},
        {"enabled: disabled again",
         "mode:\t\tone\n" + Programs({"\t\t\t\tmaze --root", "- " + Ours, "\t\t\t\tqix --root"}) +
             "selected:\t2\n",
         "", ""},
        {"listed: only mode and selection", "mode:\t\tblank\n" + withOurs + "selected:\t0\n", "",
         ""},
        {"the user chose another hack since: the entry goes, the choice stays",
         "mode:\t\trandom\n" + list + "selected:\t1\n",
         "mode:\t\tone\n" + withOurs + "selected:\t0\n",
         "mode:\t\tone\n" + list + "selected:\t0\n"},
        {"a hack listed after ours keeps being the one selected", "mode:\t\trandom\n" + list,
         "mode:\t\tone\n" +
             Programs({"\t\t\t\tmaze --root", "\t\t\t\t" + Ours, "\t\t\t\tqix --root"}) +
             "selected:\t2\n",
         "mode:\t\tone\n" + list + "selected:\t1\n"},
    };
    for (bool crlf : {false, true}) {
        for (const Case& c : cases) {
            if (crlf && c.original.empty()) continue; // no line ends to keep
            const std::string name = std::string(c.name) + (crlf ? " (CR LF)" : "");
            std::string text = crlf ? CrLf(c.original) : c.original;
            // The record says what the selection changed and what stood there before, which the
            // text alone no longer shows. It is kept for the undo below, even when the text is
            // replaced in between.
            const XsSelection done = XsSelectProgram(text, "maze --root\\n qix --root", Ours);
            ASSERT_TRUE(done.changed) << name;
            // Replaces the whole text, as if the user had saved other settings since, while the
            // record still describes the first selection.
            if (!c.between.empty()) text = crlf ? CrLf(c.between) : c.between;
            const XsUndo undone = XsUnselectProgram(text, Ours, done);
            EXPECT_TRUE(undone.changed) << name;
            const std::string& expected = c.expected.empty() ? c.original : c.expected;
            EXPECT_EQ(text, crlf ? CrLf(expected) : expected) << name;
            // Taken back once, nothing is left to take back.
            EXPECT_FALSE(XsUnselectProgram(text, Ours, done).changed) << name;
        }
    }
}

TEST(XsSelectProgram, RecognisesItsOwnNamedAndQuotedEntry) {
    // The space in the path makes XsHackEntry put single quotes around it, so recognising the
    // entry later means reading past both the title and the quotes.
    const std::string entry =
        XsHackEntry("/opt/my saver/libexec/xscreensaver/vorlatic-effect", "Vorlatic Effect");
    std::string text = "programs: maze --root\n";
    ASSERT_TRUE(XsSelectProgram(text, "", entry).changed);
    EXPECT_NE(text.find("\"Vorlatic Effect\"  '/opt/my saver/libexec/xscreensaver/vorlatic-effect' "
                        "--root"),
              std::string::npos)
        << text;
    // If the quoted path were not recognised, a second copy of the entry would be appended here
    // and the call would report a change.
    EXPECT_FALSE(XsSelectProgram(text, "", entry).changed) << text;
    // The same program under another name or with other options is the same hack.
    EXPECT_FALSE(
        XsSelectProgram(text, "", "\"Other\" /opt/x/vorlatic-effect --root --delay 3").changed)
        << text;
}

TEST(XsHackEntry, BareNameInTheHackFolderFullPathElsewhere) {
    // The bare name is used only for a program directly in /usr/libexec/xscreensaver; /usr/local
    // and a subfolder get the full path. Single quotes appear when the path holds characters
    // special to the shell, and a backslash is doubled because the settings file has escapes of
    // its own: a\b is written as a\\b. An empty entry means that the path or the title cannot be
    // written.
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
    // Holds both kinds of line break: a backslash before a real line end only continues the value,
    // while the literal backslash and n belongs to it. The last entry has no continuation, so
    // "*other" starts a new resource.
    const std::string appDefaults = "! comment\n*mode:\t\t\trandom\n"
                                    "*programs:\t\t\t\t      \\\n"
                                    "\t\t\t\tmaze --root\t\t\t    \\n\\\n"
                                    "- GL: \t\t\tsuperquadrics --root\t    \\n\n"
                                    "*other:\tx\n";
    // Continuations and the blanks before the first entry are gone, but the literal separators and
    // the tabs in front of them stay, since XsSelectProgram splits the list itself.
    EXPECT_EQ(XsDefaultPrograms(appDefaults),
              "maze --root\t\t\t    \\n- GL: \t\t\tsuperquadrics --root\t    \\n");
    // The resource may also be written with the class name in front instead of "*".
    EXPECT_EQ(XsDefaultPrograms("XScreenSaver.programs: qix\n"), "qix");
    // Without the resource the result is empty, which XsSelectProgram treats as having no system
    // list.
    EXPECT_EQ(XsDefaultPrograms("*mode: one\n"), "");
}

class XsFiles : public ::testing::Test {
  protected:
    // Must be declared before the two paths, because members are initialised in this order and
    // both paths are made from it.
    TempDir temp;
    // Only a path: SetUp does not create this file, so a test begins without user settings unless
    // it writes them.
    std::string user = temp.File(".xscreensaver");
    std::string defaults = temp.File("XScreenSaver");

    void SetUp() override {
        // Two entries, maze and qix, so ours lands at index 2 when the user has no list yet.
        std::ofstream(defaults) << "*programs:\t\\\n\tmaze --root\\n\\\n\tqix --root\\n\n";
    }
    // Follows links and gives 0 if the file cannot be read. A file replaced by a new one gets
    // another number, which is how the tests notice a needless write.
    static ino_t Inode(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // Masks off the file type bits, which leaves the permissions. A link reports those of its
    // target, and a missing file gives 0.
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // XsInstallProgram, reporting only success.
    bool Install(const std::string& appDefaults) {
        XsSelection done;
        std::string error;
        return XsInstallProgram(user, appDefaults, Ours, done, error);
    }
};

// The two files counted at the end are the app-defaults file from SetUp and the new settings file.
TEST_F(XsFiles, CreatesTheFileAndLeavesItUntouchedTheSecondTime) {
    ASSERT_TRUE(Install(defaults));
    EXPECT_EQ(ReadFile(user),
              Programs({"\t\t\t\tmaze --root", "\t\t\t\tqix --root", "\t\t\t\t" + Ours}) +
                  "mode:\t\tone\nselected:\t2\n");
    EXPECT_EQ(Mode(user), 0644u);
    const ino_t first = Inode(user);
    ASSERT_TRUE(Install(defaults));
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
    // The link is relative, so it has to be resolved from the folder it lies in and not from the
    // working directory. Renaming a new file over the link itself would turn it into a regular
    // file and leave the target as it was.
    std::filesystem::create_symlink("dotfiles-xscreensaver", user);
    ASSERT_TRUE(Install(defaults));
    EXPECT_TRUE(std::filesystem::is_symlink(user));
    EXPECT_EQ(Mode(target), 0600u);
    // mode is changed where it stands, and the lines that were missing follow it: programs first,
    // then selected.
    EXPECT_EQ(ReadFile(target),
              "mode:\t\tone\n" +
                  Programs({"\t\t\t\tmaze --root", "\t\t\t\tqix --root", "\t\t\t\t" + Ours}) +
                  "selected:\t2\n");
}

TEST_F(XsFiles, ADanglingLinkOrAMissingSystemFileIsHandled) {
    // The target's folder does not exist. The install has to fail and must not create that folder.
    std::filesystem::create_symlink("nowhere/xscreensaver", user);
    EXPECT_FALSE(Install(defaults));
    EXPECT_FALSE(std::filesystem::exists(temp.File("nowhere")));
    // Removes the link itself, so that the second half starts without a user file.
    std::filesystem::remove(user);
    // A missing app-defaults file is no error: the list then holds ours alone, at index 0.
    ASSERT_TRUE(Install(temp.File("missing")));
    EXPECT_EQ(ReadFile(user), Programs({"\t\t\t\t" + Ours}) + "mode:\t\tone\nselected:\t0\n");
}

// Only regular files of a settings file's size are read; anything else is refused with a
// reason, and the file stays as it was.
TEST_F(XsFiles, RefusesWhatIsNoSettingsFile) {
    std::filesystem::create_directory(temp.File("folder"));
    // One byte over the limit, the smallest size that must be refused.
    std::ofstream(temp.File("huge")) << std::string(XsMaxFileBytes + 1, '!');
    // In the last case the user file is merely missing and the app-defaults path is the bad one,
    // so the refusal must come before a user file is created.
    const struct {
        std::string user, defaults, reason;
    } cases[] = {
        {temp.File("folder"), defaults,
         "\"" + temp.File("folder") + "\" is a folder, not a settings file"},
        {"/dev/null", defaults, "\"/dev/null\" is a character device, not a settings file"},
        {temp.File("huge"), defaults, "\"" + temp.File("huge") + "\" is larger than 1 MiB"},
        {user, "/dev/null", "\"/dev/null\" is a character device"},
    };
    for (const auto& c : cases) {
        XsSelection done;
        std::string error;
        EXPECT_FALSE(XsInstallProgram(c.user, c.defaults, Ours, done, error)) << c.user;
        // Looks for the reason within the message, so the message may hold more text around it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.user << ": " << error;
    }
    EXPECT_EQ(ReadFile(temp.File("huge")), std::string(XsMaxFileBytes + 1, '!'));
    EXPECT_FALSE(std::filesystem::exists(user));
}

TEST_F(XsFiles, ReadingTheUserFileLeavesItAsItWas) {
    std::string text, error;
    // A missing file counts as empty settings and not as an error.
    ASSERT_TRUE(XsReadUserFile(user, text, error)) << error;
    EXPECT_EQ(text, "");
    EXPECT_FALSE(std::filesystem::exists(user)) << "reading created the file";
    // The CR LF ends must come back untouched, so the text is written in binary mode and compared
    // whole.
    const std::string settings = "mode:\t\trandom\r\nimageDirectory:\t~/Pictures\r\n";
    std::ofstream(user, std::ios::binary) << settings;
    const ino_t inode = Inode(user);
    ASSERT_TRUE(XsReadUserFile(user, text, error)) << error;
    EXPECT_EQ(text, settings);
    EXPECT_EQ(Inode(user), inode);
    EXPECT_EQ(ReadFile(user), settings);
    EXPECT_FALSE(XsReadUserFile("/dev/null", text, error));
    EXPECT_NE(error.find("is a character device"), std::string::npos) << error;
}

// xscreensaver's image folder counts only while "Choose random images" is on; its boolean is
// read as xscreensaver reads one, the last of repeated lines wins, and CR LF ends are no part
// of the value.
TEST(XsImageFolder, TheFolderWhenRandomImagesAreChosen) {
    // True, yes and on count in any case, but 1 does not. An empty folder value gives no folder,
    // just like a missing line, and "~" is returned as written, not expanded.
    const struct {
        std::string text;
        std::optional<std::string> folder;
    } cases[] = {
        {"chooseRandomImages:\tTrue\nimageDirectory:\t/srv/My Photos\n", "/srv/My Photos"},
        {"imageDirectory: ~/Pictures\nchooseRandomImages: yes\n", "~/Pictures"},
        {"chooseRandomImages: ON\r\nimageDirectory: ~/Pictures\r\n", "~/Pictures"},
        {"chooseRandomImages:\tFalse\nimageDirectory:\t~/Pictures\n", std::nullopt},
        {"chooseRandomImages: 1\nimageDirectory: ~/Pictures\n", std::nullopt},
        {"imageDirectory:\t~/Pictures\n", std::nullopt},
        {"chooseRandomImages:\tTrue\nimageDirectory:\t\n", std::nullopt},
        {"chooseRandomImages:\tTrue\n", std::nullopt},
        {"chooseRandomImages: True\nchooseRandomImages: False\nimageDirectory: /a\n", std::nullopt},
        {"chooseRandomImages: True\nimageDirectory: /a\nimageDirectory: /b\n", "/b"},
        {"! chooseRandomImages: True\nimageDirectory: /a\n", std::nullopt},
        {"chooseRandomImages: True\nimageDirectory: /a/\\\nlong/name\n", "/a/long/name"},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XsImageFolder(c.text), c.folder) << c.text;
}

TEST(XsDaemonInstalled, LooksForAnExecutableInPath) {
    TempDir temp;
    const std::string saved = getenv("PATH");
    std::filesystem::create_directories(temp.File("yes"));
    std::filesystem::create_directories(temp.File("no/xscreensaver")); // a folder is no program
    std::ofstream(temp.File("yes/xscreensaver")) << "#!/bin/sh\n";
    // The first case puts the folder named xscreensaver ahead of the real program, so the search
    // has to pass over it and go on to the next PATH entry. The second finds the file but without
    // execute permission, and an empty PATH finds nothing.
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
        // Set anew for each case, because the second one takes the execute permission away.
        chmod(temp.File("yes/xscreensaver").c_str(), c.mode755 ? 0755 : 0644);
        setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(XsDaemonInstalled(), c.found) << c.path << (c.mode755 ? " 755" : " 644");
    }
    // PATH belongs to the whole process, so later tests need it back. The loop uses EXPECT and not
    // ASSERT, so a failed case does not skip this line.
    setenv("PATH", saved.c_str(), 1);
}

} // namespace
