/*
 * Checks how the player's command line becomes a QplayerOptions, and how those options are laid
 * over the stored show settings. PlayerOptionsParse returns true and fills in the fields that were
 * given, or returns false with an error that names the argument at fault. ChoicesWithOptions then
 * takes each show setting from the options if it was given and from the stored choices if not.
 * Each case starts with new options and an empty error, so nothing carries over from the case
 * before. One test reads the settings file of the xscreensaver hack, which ties the parser to the
 * arguments written there.
 */
#include "player/PlayerOptions.h"

#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// The brackets keep the arguments apart in a failure message: an empty one shows as [] and a
// leading space stays visible.
std::string Shown(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& a : args)
        shown += "[" + a + "]";
    return shown;
}

TEST(PlayerOptions, DelayTakesTheDaemonsSpeed) {
    struct Case {
        std::vector<std::string> args;
        int32_t delay; // 0: not given
    };
    // One dash or two make no difference, a window number may be hexadecimal, and the last of two
    // delays wins.
    const Case cases[] = {
        {{}, 0},
        {{"log"}, 0},
        {{"--root", "--delay", "5"}, 5},
        {{"-delay", "40", "-root"}, 40},
        {{"--root", "--window-id", "0x400D80", "--delay", "1"}, 1},
        {{"--delay", "3", "--delay", "8"}, 8},
    };
    for (const Case& c : cases) {
        QplayerOptions options;
        std::string error;
        ASSERT_TRUE(PlayerOptionsParse(c.args, options, error)) << Shown(c.args) << error;
        EXPECT_EQ(options.Delay, c.delay) << Shown(c.args);
    }
}

// A value the option cannot take is said, never clamped or silently dropped; so is an option the
// player does not know.
TEST(PlayerOptions, BadValuesAndUnknownOptionsAreRefusedWithTheirName) {
    struct Case {
        std::vector<std::string> args;
        const char* named; // the error names this
    };
    // The delay's limits are tested just outside, at 0 and 41. 100000000000 does not fit in 32
    // bits but is still reported as out of range, not as something other than a number. The whole
    // text has to be digits, so "12ms" and " 12" fail. Names are compared with their case, and a
    // value has to be an argument of its own, not joined with "=".
    const Case cases[] = {
        {{"--delay", "0"}, "out of range 1..40"},
        {{"--delay", "-3"}, "out of range"},
        {{"--delay", "41"}, "out of range"},
        {{"--delay", "100000000000"}, "out of range"},
        {{"--delay"}, "needs a value"},
        {{"--delay", ""}, "not a whole number"},
        {{"--delay", "fast"}, "not a whole number"},
        {{"--delay", "12ms"}, "not a whole number"},
        {{"--delay", " 12"}, "not a whole number"},
        // The value is consumed: "--delay" as a value is not read as an option again.
        {{"--delay", "--delay", "9"}, "--delay --delay"},
        {{"--delay", "3", "--delay", "x"}, "not a whole number"},
        {{"--delay=12"}, "--delay=12"},
        {{"--Delay", "12"}, "--Delay"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--root", "log", "extra"}, "\"extra\""},
        {{"--window-id"}, "needs a value"},
        {{"--window-id", "root"}, "not a window number"},
    };
    for (const Case& c : cases) {
        QplayerOptions options;
        std::string error;
        EXPECT_FALSE(PlayerOptionsParse(c.args, options, error)) << Shown(c.args);
        // Searched for, not compared, so the wording around the named part may change.
        EXPECT_NE(error.find(c.named), std::string::npos) << Shown(c.args) << ": " << error;
    }
}

TEST(PlayerOptions, EveryRowSetsItsField) {
    QplayerOptions options;
    std::string error;
    // Flags, options with a value and the bare word log are mixed, with one dash and with two.
    // --version does not end the parsing: the -h after it is still read. Nor are several window
    // choices at once an error here.
    ASSERT_TRUE(PlayerOptionsParse({"-root", "--window-id", "77", "--window", "--fps", "--install",
                                    "-visual", "TrueColor", "--mono", "log", "--version", "-h"},
                                   options, error))
        << error;
    EXPECT_TRUE(options.Root);
    EXPECT_TRUE(options.HasWindowId);
    EXPECT_EQ(options.WindowId, 77u);
    EXPECT_TRUE(options.OwnWindow);
    EXPECT_TRUE(options.Fps);
    EXPECT_TRUE(options.Install);
    EXPECT_EQ(options.Visual, "TrueColor");
    EXPECT_TRUE(options.Mono);
    EXPECT_TRUE(options.Log);
    EXPECT_TRUE(options.Version);
    EXPECT_TRUE(options.Help);
}

// --images names a folder for this one show: one that cannot be played is refused with the
// reason, as any other bad value is.
TEST(PlayerOptions, ImagesTakesOnlyAFolderThatCanBePlayed) {
    TempDir temp;
    // The picture lies one level down, so the search has to go into subfolders. Its content is no
    // image at all, which shows that the check does not decode the files.
    std::filesystem::create_directories(temp.File("photos/trip"));
    WriteFile(temp.File("photos/trip/sea.jpg"), "not empty");
    std::filesystem::create_directories(temp.File("notes"));
    WriteFile(temp.File("notes/list.txt"), "no picture");
    WriteFile(temp.File("file.png"), "a file, not a folder");
    const struct {
        std::string folder;
        const char* refused; // nullptr: taken
    } cases[] = {
        {temp.File("photos"), nullptr},
        {temp.File("Pictrues"), "the folder does not exist"},
        {temp.File("notes"), "the folder holds no pictures"},
        {temp.File("file.png"), "it is not a folder"},
        {"", "the folder does not exist"},
        {"https://example.org/feed", "it is a web address"},
    };
    for (const auto& c : cases) {
        QplayerOptions options;
        std::string error;
        const bool taken = PlayerOptionsParse({"--root", "--images", c.folder}, options, error);
        EXPECT_EQ(taken, c.refused == nullptr) << c.folder << ": " << error;
        if (c.refused == nullptr) {
            EXPECT_EQ(options.Images, c.folder);
        } else {
            // The message starts with the option and the folder as given, and the reason follows.
            EXPECT_EQ(error.rfind("--images " + c.folder + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.refused), std::string::npos) << c.folder << ": " << error;
        }
    }
}

// The image hack's settings given on the command line take the place of the stored ones for this
// run; the last of two spellings wins, and what is not given stays as stored.
TEST(PlayerOptions, ShowChoicesOverTheStoredOnes) {
    // With no option given these values come back unchanged, as the first case checks.
    QshowChoices stored;
    stored.HoldSeconds = 120;
    stored.FitWholePhoto = true;
    stored.Captions = CaptionChoice::Off;
    stored.PackFlips = false;
    struct Case {
        std::vector<std::string> args;
        QshowChoices expected;
    };
    // The expected values are in the order hold seconds, whole photo, captions, pack flips. In the
    // last case --fit comes after --fill and --no-pack-flips after --pack-flips, so the later ones
    // count, while the hold of 120 is not given and stays as stored.
    const Case cases[] = {
        {{}, stored},
        {{"--hold", "5", "--fill", "--captions", "all", "--pack-flips"},
         {5, false, CaptionChoice::EveryPicture, true}},
        {{"-hold", "600", "--captions", "pack"}, {600, true, CaptionChoice::PackPictures, false}},
        {{"--fill", "--fit", "--pack-flips", "--no-pack-flips", "--captions", "off"},
         {120, true, CaptionChoice::Off, false}},
    };
    for (const Case& c : cases) {
        QplayerOptions options;
        std::string error;
        ASSERT_TRUE(PlayerOptionsParse(c.args, options, error)) << Shown(c.args) << error;
        const QshowChoices got = ChoicesWithOptions(stored, options);
        EXPECT_EQ(got.HoldSeconds, c.expected.HoldSeconds) << Shown(c.args);
        EXPECT_EQ(got.FitWholePhoto, c.expected.FitWholePhoto) << Shown(c.args);
        EXPECT_EQ(got.Captions, c.expected.Captions) << Shown(c.args);
        EXPECT_EQ(got.PackFlips, c.expected.PackFlips) << Shown(c.args);
    }
    // 4 and 601 lie just outside the hold range; 5 and 600 were taken above.
    for (const auto& bad : std::vector<std::vector<std::string>>{{"--hold", "4"},
                                                                 {"--hold", "601"},
                                                                 {"--hold"},
                                                                 {"--captions", "some"},
                                                                 {"--captions"}}) {
        QplayerOptions options;
        std::string error;
        EXPECT_FALSE(PlayerOptionsParse(bad, options, error)) << Shown(bad);
    }
}

// Whatever the hack's settings in xscreensaver pass, the player takes: every arg, arg-set and
// arg-unset of its .xml, with a slider's value at both ends of its range.
TEST(PlayerOptions, EveryArgumentOfTheHacksSettingsIsTaken) {
    std::ifstream file(std::string(VORLA_SOURCE_DIR) + "/install/vorlatic-effect.xml");
    const std::string xml{std::istreambuf_iterator<char>(file), {}};
    // The equals sign right after the name makes the match take arg-set and arg-unset as a whole.
    // The second group is the command line text between the quotes.
    const std::regex attribute("(arg|arg-set|arg-unset)=\"([^\"]*)\"");
    const std::regex range("low=\"([0-9]+)\" high=\"([0-9]+)\"");
    int seen = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), attribute), end; it != end; ++it) {
        std::string line = (*it)[2];
        // A line without a % still runs once, with this empty value left unused.
        std::vector<std::string> values{""};
        if (line.find('%') != std::string::npos) {
            std::smatch limits;
            // The slider's limits are the first low and high after its arg attribute, so the XML
            // has to write them in that order. The text needs a named string because the matches
            // point into it.
            const std::string after = it->suffix();
            ASSERT_TRUE(std::regex_search(after, limits, range)) << line;
            values = {limits[1], limits[2]};
        }
        for (const std::string& value : values) {
            std::string filled = line;
            // Only the % itself is replaced, by the low and then the high limit, so the parser
            // meets both ends of the slider.
            if (const size_t at = filled.find('%'); at != std::string::npos)
                filled.replace(at, 1, value);
            std::vector<std::string> args;
            // Splits at white space alone; quotes in the XML's arguments would not hold words
            // together.
            std::istringstream words(filled);
            for (std::string word; words >> word;)
                args.push_back(word);
            QplayerOptions options;
            std::string error;
            EXPECT_TRUE(PlayerOptionsParse(args, options, error)) << filled << ": " << error;
            ++seen;
        }
    }
    // A file that could not be opened gives an empty text and no matches; without this check the
    // test would then pass having tried nothing.
    EXPECT_GE(seen, 9); // --root, two speeds, two holds, --fit, two captions, the flips, --fps
}

TEST(PlayerOptions, UsageNamesTheProgramAndEveryOption) {
    const std::string usage = PlayerUsage("my-hack");
    EXPECT_EQ(usage.rfind("Usage: my-hack ", 0), 0u) << usage;
    // Options that take a value are listed with their placeholder, so the usage has to show that a
    // value is needed. EXPECT goes on after a failure and so reports each missing option in one
    // run.
    for (const char* option :
         {"--root", "--window-id N", "--window", "--delay MS", "--fps", "--install", "--visual X",
          "--mono", "--images DIR", "--hold S", "--fit", "--fill", "--captions WHICH",
          "--pack-flips", "--no-pack-flips", "log", "--version", "--help, -h"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
