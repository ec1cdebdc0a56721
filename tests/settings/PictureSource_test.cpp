// Where the show's pictures come from: the order of the choices, the folders that fall through
// and the trace lines that say why, and the inputs as gathered from the settings, the
// environment and ~/.xscreensaver.
#include "framework/settings/PictureSource.h"

#include "framework/settings/SharedSettings.h"
#include "tests/support/ChildRun.h"
#include "tests/support/SettingsDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The tabs after the colons and the unexpanded "~" matter: the gathering test expects this text
// back byte for byte, and the choosing test expects the "~" to become the home folder.
const char* const XsOn = "chooseRandomImages:\tTrue\nimageDirectory:\t~/photos\n";

// Writes the bytes unchanged and replaces what the file held. The stream is a temporary, so it is
// flushed and closed before the function returns and a reader can open the file at once. The
// parent folder must exist already; the fixture's Put makes it first.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Folders of every kind a user may name, in a home folder of their own.
class PictureSourceTest : public ::testing::Test {
  protected:
    // Builds folders that differ in one respect each, so that a case can name the one it needs.
    // "photos" holds a picture at its top; "deep" holds one three levels down with an upper-case
    // ending, so the search has to descend and ignore case.
    void SetUp() override {
        Put("photos/a.jpg");
        Put("deep/1/2/b.PNG");
        fs::create_directories(Home("empty"));
        // Nothing in "junk" counts as a picture, though several entries look like one: two files
        // without a picture's ending, an empty .jpg, a FIFO named .jpg and two links that lead
        // back into the tree.
        Put("junk/notes.txt");
        Put("junk/sub/readme");
        Put("junk/zero.jpg", "");
        // Opening a FIFO for reading normally waits for a writer, so a search that opened this
        // entry by its name alone could hang the test.
        ASSERT_EQ(mkfifo(Home("junk/pipe.jpg").c_str(), 0644), 0);
        // This link and the next one form loops: junk/self is junk again, and junk/sub/up leads
        // back to junk. A search that followed links without limit would go round in them.
        fs::create_directory_symlink(".", Home("junk/self"));
        fs::create_directory_symlink("..", Home("junk/sub/up"));
        fs::create_directory_symlink(Home("photos"), Home("linked"));
        Put("plain.jpg");
        inputs.home = temp.Path();
        // Only the path is set here. No file lies there until a test puts one, so the user's pack
        // is absent by default.
        inputs.userPack = Home("share/vorlatic-effect/data.dat");
        // This is only compared as text: the tests never create the file, and it is expected as
        // the last choice whenever nothing before it is taken.
        inputs.installedPack = "/usr/share/vorlatic-effect/data.dat";
    }
    std::string Home(const std::string& path) const { return temp.File(path); }
    // The default bytes are no real image, yet cases expect such files to count as pictures. They
    // must not be empty, since the zero-length junk/zero.jpg is expected not to count.
    void Put(const std::string& path, const std::string& bytes = "picture") const {
        fs::create_directories(fs::path(Home(path)).parent_path());
        PutFile(Home(path), bytes);
    }

    TempDir temp;
    PictureSourceInputs inputs;
};

// Ends each line with a newline, so that one comparison covers the text, number and order of the
// trace lines, and a failure prints the whole trace.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(PictureSourceTest, FirstWorkingChoiceWinsAndEachFallThroughIsTraced) {
    const std::string installed =
        "Pictures from the installed pack \"" + inputs.installedPack + "\"";
    // Builds the expected line for a refused choice, for example: Pictures not taken from
    // ImageFolder "/x/junk": the folder holds no pictures.
    const auto notTaken = [&](const std::string& what, const std::string& folder,
                              const std::string& why) {
        return "Pictures not taken from " + what + " \"" + folder + "\": " + why;
    };
    const std::string noPictures = "the folder holds no pictures";
    // The four strings are the inputs of the choice, and userPack says whether a pack file is put
    // in place. The last three fields are the result: one trace line for each refused choice in
    // the order tried, then one for the choice taken. Choices left empty add no line.
    struct Case {
        const char* name;
        std::string option, settings, xscreensaver, xsError;
        bool userPack;
        PictureOrigin origin;
        std::string path;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"the option before everything",
         Home("photos"),
         Home("deep"),
         XsOn,
         "",
         true,
         PictureOrigin::Option,
         Home("photos"),
         {"Pictures from --images \"" + Home("photos") + "\""}},
        {"a missing option folder falls to the setting",
         Home("gone"),
         Home("deep"),
         XsOn,
         "",
         true,
         PictureOrigin::Settings,
         Home("deep"),
         {notTaken("--images", Home("gone"), "the folder does not exist"),
          "Pictures from ImageFolder \"" + Home("deep") + "\""}},
        {"folders without pictures fall to xscreensaver's, \"~\" expanded",
         Home("empty"),
         Home("junk"),
         XsOn,
         "",
         true,
         PictureOrigin::XScreenSaver,
         Home("photos"),
         {notTaken("--images", Home("empty"), noPictures),
          notTaken("ImageFolder", Home("junk"), noPictures),
          "Pictures from xscreensaver's imageDirectory \"" + temp.Path() + "/photos\""}},
        {"a folder reached through a link",
         "",
         Home("linked"),
         "",
         "",
         false,
         PictureOrigin::Settings,
         Home("linked"),
         {"Pictures from ImageFolder \"" + Home("linked") + "\""}},
        {"a file where a folder belongs, xscreensaver's folder not chosen",
         Home("plain.jpg"),
         "",
         "chooseRandomImages: False\nimageDirectory: ~/photos\n",
         "",
         true,
         PictureOrigin::UserPack,
         Home("share/vorlatic-effect/data.dat"),
         {notTaken("--images", Home("plain.jpg"), "it is not a folder"),
          "Pictures from the user's pack \"" + Home("share/vorlatic-effect/data.dat") + "\""}},
        {"xscreensaver's web feed and no pack of the user's",
         "",
         "",
         "chooseRandomImages: on\nimageDirectory: https://example.org/feed\n",
         "",
         false,
         PictureOrigin::InstalledPack,
         inputs.installedPack,
         {notTaken("xscreensaver's imageDirectory", "https://example.org/feed",
                   "it is a web address, and the show plays only folders"),
          installed}},
        {"xscreensaver's settings unreadable",
         "",
         "",
         XsOn,
         "\"/h/.xscreensaver\" is a FIFO, not a settings file",
         false,
         PictureOrigin::InstalledPack,
         inputs.installedPack,
         {"Pictures not taken from xscreensaver's settings: \"/h/.xscreensaver\" is a FIFO, not a "
          "settings file",
          installed}},
        {"nothing chosen anywhere",
         "",
         "",
         "",
         "",
         false,
         PictureOrigin::InstalledPack,
         inputs.installedPack,
         {installed}},
    };
    for (const Case& c : cases) {
        // Clears the pack an earlier case left, or a case with userPack false would still find
        // one. Removing a folder that isn't there is no error.
        fs::remove_all(Home("share"));
        if (c.userPack) Put("share/vorlatic-effect/data.dat");
        // Each case fills a copy, so the fixture's home and pack paths stay the same for the next
        // one.
        PictureSourceInputs in = inputs;
        in.imagesOption = c.option;
        in.settingsFolder = c.settings;
        in.xscreensaverText = c.xscreensaver;
        in.xscreensaverError = c.xsError;
        const PictureSource source = ChoosePictureSource(in);
        EXPECT_EQ(source.origin, c.origin) << c.name;
        EXPECT_EQ(source.path, c.path) << c.name;
        EXPECT_EQ(Joined(source.trace), Joined(c.trace)) << c.name;
        // The three folder origins must answer true and both packs false.
        EXPECT_EQ(source.IsFolder(), c.origin == PictureOrigin::Option ||
                                         c.origin == PictureOrigin::Settings ||
                                         c.origin == PictureOrigin::XScreenSaver)
            << c.name;
    }
}

TEST_F(PictureSourceTest, AUserPackThatIsNoFileIsPassedOverAndSaid) {
    // Makes a folder at the very path of the pack file, so the path exists but cannot be used as a
    // pack.
    fs::create_directories(inputs.userPack);
    const PictureSource source = ChoosePictureSource(inputs);
    EXPECT_EQ(source.origin, PictureOrigin::InstalledPack);
    // Stops the test here on a wrong count, since the next check indexes the trace. The two lines
    // are the refusal and the installed pack.
    ASSERT_EQ(source.trace.size(), 2u);
    EXPECT_EQ(source.trace[0], "Pictures not taken from the user's pack \"" + inputs.userPack +
                                   "\": it is not a regular file");
}

// A per-user install puts its pack where the user's own goes, with its checksum beside it:
// that pack is the installed one, and "InstFolder" chooses another. A pack that took its place
// is the user's, with or without the record.
TEST_F(PictureSourceTest, ThePackAnInstallPutWhereTheUsersGoesIsTheInstalledPack) {
    // As the install writes it: sha256sum of the pack it put there, here the bytes "demo".
    const std::string demoRecord =
        "2a97516c354b68848cdbd8f54a226a0a55b21ed138e207ad6c5cbb9c00aa5aea\n";
    // Both parts are needed for the installed origin: a record, and pack bytes that match it.
    // "mine" beside the record for "demo" fails the match, and "demo" without a record has nothing
    // to match.
    const struct {
        const char* name;
        std::string pack;   // the file at the user's pack path
        std::string record; // data.dat.sha256 beside it; empty: none
        PictureOrigin origin;
    } cases[] = {
        {"the install's pack and its record", "demo", demoRecord, PictureOrigin::InstalledPack},
        {"the user's pack over an install's record", "mine", demoRecord, PictureOrigin::UserPack},
        {"the user's pack, no record", "mine", "", PictureOrigin::UserPack},
        {"the install's bytes, no record", "demo", "", PictureOrigin::UserPack},
        {"a record that is no checksum", "demo", "junk\n", PictureOrigin::UserPack},
    };
    for (const auto& c : cases) {
        // Removes pack and record together. Otherwise the case without a record would find the one
        // written for the case before it.
        fs::remove_all(Home("share"));
        Put("share/vorlatic-effect/data.dat", c.pack);
        if (!c.record.empty()) Put("share/vorlatic-effect/data.dat.sha256", c.record);
        const PictureSource source = ChoosePictureSource(inputs);
        EXPECT_EQ(source.origin, c.origin) << c.name;
        // For the user's pack only the origin is checked; the path and trace below belong to the
        // installed pack.
        if (c.origin != PictureOrigin::InstalledPack) continue;
        // The path is the installed pack's own, not the user's path where the matching bytes were
        // found.
        EXPECT_EQ(source.path, inputs.installedPack) << c.name;
        EXPECT_EQ(Joined(source.trace), "Pictures not taken from the user's pack \"" +
                                            inputs.userPack +
                                            "\": it is the pack an install put there\n"
                                            "Pictures from the installed pack \"" +
                                            inputs.installedPack + "\"\n")
            << c.name;
    }
}

// What the account cannot read does not count: root reads everything, so the choice is made
// as "nobody", for whom the fixture is opened except where a case closes it.
TEST_F(PictureSourceTest, WhatTheUserCannotReadFallsThrough) {
    // Another account must be able to pass through the top folder, or every case would fail there
    // and not at the entry it is about.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
    Put("closed/a.jpg");
    // Closing the folder itself gives a different reason from closing the file in it: "closed"
    // cannot be listed, while "private" can be, but its one picture does not count.
    ASSERT_EQ(chmod(Home("closed").c_str(), 0700), 0);
    Put("private/a.jpg");
    ASSERT_EQ(chmod(Home("private/a.jpg").c_str(), 0600), 0);
    Put("mixed/shut/a.jpg");
    Put("mixed/open/b.gif");
    // An unreadable subfolder must not spoil the rest: "mixed" is still taken because of
    // open/b.gif.
    ASSERT_EQ(chmod(Home("mixed/shut").c_str(), 0700), 0);
    Put("share/vorlatic-effect/data.dat");
    ASSERT_EQ(chmod(inputs.userPack.c_str(), 0600), 0);
    const struct {
        std::string folder, trace; // trace: the first line; empty when the folder is taken
    } cases[] = {
        {Home("closed"), "Pictures not taken from --images \"" + Home("closed") +
                             "\": the folder cannot be read: Permission denied"},
        {Home("private"), "Pictures not taken from --images \"" + Home("private") +
                              "\": the folder holds no pictures"},
        {Home("mixed"), ""},
    };
    for (const auto& c : cases) {
        PictureSourceInputs in = inputs;
        in.imagesOption = c.folder;
        // The number that comes back names the failed check: 1 the folder was not taken, 2 the
        // trace's length or first line, 3 the reason for the user's pack, 4 the final origin; 0 is
        // success.
        const int failed = RunInChild(
            [&] {
                const PictureSource source = ChoosePictureSource(in);
                if (c.trace.empty()) return source.origin == PictureOrigin::Option ? 0 : 1;
                // Three lines are expected: the option refused, the user's pack refused and the
                // installed pack taken. The setting and xscreensaver's text are empty here and add
                // none.
                if (source.trace.size() != 3 || source.trace[0] != c.trace) return 2;
                // The user's pack cannot be read either: the installed one is left.
                if (source.trace[1].find("the user's pack") == std::string::npos ||
                    source.trace[1].find("it cannot be read: Permission denied") ==
                        std::string::npos)
                    return 3;
                return source.origin == PictureOrigin::InstalledPack ? 0 : 4;
            },
            Unprivileged);
        EXPECT_EQ(failed, 0) << c.folder;
    }
}

TEST(PictureSourceInputs, GatheredFromSettingsEnvironmentAndXScreenSaver) {
    SettingsDir settings;
    TempDir home;
    PutFile(home.File(".xscreensaver"), XsOn);
    ASSERT_TRUE(WriteImageFolder("/srv/photos"));
    const char* const oldHome = std::getenv("HOME");
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.Path().c_str(), 1);
    // Unset, empty and relative values all give the default below the home folder; only the
    // absolute path is used.
    const struct {
        const char* xdgDataHome; // nullptr: unset
        std::string userPack;
    } cases[] = {
        {nullptr, home.Path() + "/.local/share/vorlatic-effect/data.dat"},
        {"", home.Path() + "/.local/share/vorlatic-effect/data.dat"},
        {"relative/data", home.Path() + "/.local/share/vorlatic-effect/data.dat"},
        {"/xdg/data", "/xdg/data/vorlatic-effect/data.dat"},
    };
    for (const auto& c : cases) {
        if (c.xdgDataHome != nullptr)
            setenv("XDG_DATA_HOME", c.xdgDataHome, 1);
        else
            unsetenv("XDG_DATA_HOME");
        const PictureSourceInputs inputs = CurrentPictureSourceInputs("/from/option");
        EXPECT_EQ(inputs.imagesOption, "/from/option");
        EXPECT_EQ(inputs.settingsFolder, "/srv/photos");
        // The text is handed on unparsed, with its tabs and "~"; ChoosePictureSource interprets
        // it.
        EXPECT_EQ(inputs.xscreensaverText, XsOn);
        EXPECT_EQ(inputs.xscreensaverError, "");
        EXPECT_EQ(inputs.home, home.Path());
        EXPECT_EQ(inputs.userPack, c.userPack) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
        // Only the last nine characters, "/data.dat", are compared, because the folder before them
        // depends on where the test program stands.
        EXPECT_EQ(inputs.installedPack.substr(inputs.installedPack.size() - 9), "/data.dat");
    }
    // A FIFO in place of ~/.xscreensaver is refused unread, and said.
    fs::remove(home.File(".xscreensaver"));
    // mkfifo fails if the name exists, so the regular file had to be removed first.
    ASSERT_EQ(mkfifo(home.File(".xscreensaver").c_str(), 0644), 0);
    const PictureSourceInputs refused = CurrentPictureSourceInputs("");
    EXPECT_EQ(refused.xscreensaverText, "");
    EXPECT_NE(refused.xscreensaverError.find("a FIFO"), std::string::npos)
        << refused.xscreensaverError;
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
