/*
 * Checks the typed settings kept under one versioned key of the local machine root: frame delay,
 * show choices, first-run flag and two folders. Most tests plant .reg text with SettingsFile and
 * read it through the typed function, or write and then search the file for the exact line. Table
 * rows for reads get a SettingsDir of their own, so no value leaks from one row to the next. The
 * rule running through them is that a value of the wrong type counts as unset, while a number out
 * of range is handled per setting. The last test covers DataFolderMessage, which tells a missing
 * folder from settings that could not be read.
 */
#include "framework/settings/SharedSettings.h"

#include "tests/support/SettingsDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string Hklm = "HKEY_LOCAL_MACHINE.reg";

// `values` is appended as it is, so each line in it needs its own line end. Empty text still gives
// a file with the key in it, which is not the same case as no file.
std::string SettingsFile(const std::string& values) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]\n" + values;
}

TEST(SharedSettings, FrameDelayIsClampedAndTypeChecked) {
    struct Case {
        const char* stored;
        int32_t expected;
    };
    // The range is 1 to 40 and the default 17. Numbers are taken as signed before clamping:
    // ffffffff is -1 and gives 1, where an unsigned reading would give 40. 29 hex is 41 and gives
    // 40. A wrong type or length is not clamped but gives 17.
    const Case cases[] = {
        {"", 17},
        {"\"FrameDelay\"=dword:00000000\n", 1},
        {"\"FrameDelay\"=dword:ffffffff\n", 1}, // -1
        {"\"FrameDelay\"=dword:80000000\n", 1}, // most negative
        {"\"FrameDelay\"=dword:00000001\n", 1},
        {"\"FrameDelay\"=dword:00000014\n", 20},
        {"\"FrameDelay\"=dword:00000028\n", 40},
        {"\"FrameDelay\"=dword:00000029\n", 40},
        {"\"FrameDelay\"=dword:7fffffff\n", 40},
        {"\"FrameDelay\"=\"20\"\n", 17},          // a string is not an integer
        {"\"FrameDelay\"=hex(4):14,00,00\n", 17}, // a DWORD must be four bytes
        {"\"FrameDelay\"=hex:14,00,00,00\n", 17}, // binary, not a DWORD
        {"\"framedelay\"=dword:00000014\n", 20},  // registry names ignore case
    };
    for (const Case& c : cases) {
        SettingsDir dir;
        dir.Put(Hklm, SettingsFile(c.stored));
        EXPECT_EQ(ReadFrameDelay(), c.expected) << c.stored;
    }
}

TEST(SharedSettings, FrameDelayWithoutKeyCreatesItAndWriteStoresUnclamped) {
    SettingsDir dir;
    // Reading has a side effect here: with no file present it returns the default and also creates
    // the key, unlike the folder reads further down.
    EXPECT_EQ(ReadFrameDelay(), 17);
    EXPECT_NE(dir.Get(Hklm).find("[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]"),
              std::string::npos);

    // Clamping belongs to the read: 99 is stored as 63 hex and comes back as 40.
    WriteFrameDelay(99);
    EXPECT_NE(dir.Get(Hklm).find("\"FrameDelay\"=dword:00000063"), std::string::npos);
    EXPECT_EQ(ReadFrameDelay(), 40);
    WriteFrameDelay(-3);
    EXPECT_EQ(ReadFrameDelay(), 1);
    WriteFrameDelay(23);
    EXPECT_EQ(ReadFrameDelay(), 23);
}

// Unset, the image hack's settings are the show as it has always been for a pack; values that
// cannot be meant fall back to the default, a hold out of range to its nearest end.
TEST(SharedSettings, ShowChoicesDefaultToTheClassicShowAndRoundTrip) {
    // The expected values stand in the order HoldSeconds, FitWholePhoto, Captions, PackFlips.
    struct Case {
        const char* stored;
        QshowChoices expected;
    };
    // The hold runs from 5 to 600 seconds: 1 gives 5, and 100000 hex, 1048576, gives 600. Captions
    // has no nearest end: 3 and ffffffff both fall back to PackPictures. In the last row the texts
    // "60" and "0" are not integers, so the defaults 35 and true stay.
    const Case cases[] = {
        {"", {35, false, CaptionChoice::PackPictures, true}},
        {"\"HoldSeconds\"=dword:00000078\n\"FitWholePhoto\"=dword:00000001\n"
         "\"Captions\"=dword:00000002\n\"PackFlips\"=dword:00000000\n",
         {120, true, CaptionChoice::EveryPicture, false}},
        {"\"HoldSeconds\"=dword:00000001\n\"Captions\"=dword:00000000\n",
         {5, false, CaptionChoice::Off, true}},
        {"\"HoldSeconds\"=dword:00100000\n\"Captions\"=dword:00000003\n",
         {600, false, CaptionChoice::PackPictures, true}},
        {"\"HoldSeconds\"=\"60\"\n\"Captions\"=dword:ffffffff\n\"PackFlips\"=\"0\"\n",
         {35, false, CaptionChoice::PackPictures, true}},
    };
    for (const Case& c : cases) {
        SettingsDir dir;
        dir.Put(Hklm, SettingsFile(c.stored));
        const QshowChoices got = ReadShowChoices();
        EXPECT_EQ(got.HoldSeconds, c.expected.HoldSeconds) << c.stored;
        EXPECT_EQ(got.FitWholePhoto, c.expected.FitWholePhoto) << c.stored;
        EXPECT_EQ(got.Captions, c.expected.Captions) << c.stored;
        EXPECT_EQ(got.PackFlips, c.expected.PackFlips) << c.stored;
    }

    SettingsDir dir;
    // Differs from the default in every field, so a field that was not stored or not read back
    // would show.
    const QshowChoices chosen{240, true, CaptionChoice::Off, false};
    ASSERT_TRUE(WriteShowChoices(chosen));
    const QshowChoices back = ReadShowChoices();
    EXPECT_EQ(back.HoldSeconds, 240);
    EXPECT_TRUE(back.FitWholePhoto);
    EXPECT_EQ(back.Captions, CaptionChoice::Off);
    EXPECT_FALSE(back.PackFlips);
    // 240 is f0 hex, stored as a DWORD.
    EXPECT_NE(dir.Get(Hklm).find("\"HoldSeconds\"=dword:000000f0"), std::string::npos);

    // Settings that cannot be written (their file is a folder) say why.
    SettingsDir blocked;
    // A folder under the file's name stops the write even for root, which passes ordinary
    // permission checks.
    ASSERT_EQ(mkdir(blocked.File(Hklm).c_str(), 0700), 0);
    std::string why;
    EXPECT_FALSE(WriteShowChoices(QshowChoices{}, &why));
    EXPECT_NE(why.find(Hklm), std::string::npos) << why;
}

TEST(SharedSettings, FirstRunIsTrueUnlessStoredAsZero) {
    struct Case {
        const char* stored;
        bool expected;
    };
    // Only an integer zero means false. 2 counts as true, and the text "0" has the wrong type and
    // so leaves the default, true.
    const Case cases[] = {
        {"", true},
        {"\"FirstRun\"=dword:00000002\n", true},
        {"\"FirstRun\"=dword:00000001\n", true},
        {"\"FirstRun\"=dword:00000000\n", false},
        {"\"FirstRun\"=\"0\"\n", true},
    };
    for (const Case& c : cases) {
        SettingsDir dir;
        dir.Put(Hklm, SettingsFile(c.stored));
        EXPECT_EQ(ReadFirstRun(), c.expected) << c.stored;
    }
}

TEST(SharedSettings, FirstRunWritesDword) {
    SettingsDir dir;
    EXPECT_TRUE(ReadFirstRun());
    WriteFirstRun(false);
    // The file text is checked as well as the value, because the stored type matters: a text "0"
    // would read back as true.
    EXPECT_NE(dir.Get(Hklm).find("\"FirstRun\"=dword:00000000"), std::string::npos);
    EXPECT_FALSE(ReadFirstRun());
    WriteFirstRun(true);
    EXPECT_NE(dir.Get(Hklm).find("\"FirstRun\"=dword:00000001"), std::string::npos);
    EXPECT_TRUE(ReadFirstRun());
}

TEST(SharedSettings, InstFolderEndsInSlashAndCreatesNothing) {
    {
        SettingsDir dir;
        EXPECT_EQ(ReadInstFolder(), "");
        // Looking for the install folder must leave no trace, where ReadFrameDelay would have made
        // the key.
        EXPECT_FALSE(dir.Has(Hklm));
    }
    struct Case {
        const char* stored;
        const char* expected;
    };
    // A slash is added only where one is missing. An empty value stays empty, since "/" would name
    // the root of the file system.
    const Case cases[] = {
        {"\"InstFolder\"=\"/opt/vorla\"\n", "/opt/vorla/"},
        {"\"InstFolder\"=\"/opt/vorla/\"\n", "/opt/vorla/"},
        {"\"InstFolder\"=\"\"\n", ""},
        {"\"InstFolder\"=dword:00000001\n", ""},
    };
    for (const Case& c : cases) {
        SettingsDir dir;
        dir.Put(Hklm, SettingsFile(c.stored));
        EXPECT_EQ(ReadInstFolder(), c.expected) << c.stored;
    }
}

// Unlike the install folder, this text comes back exactly as stored, with no slash added.
TEST(SharedSettings, ImageFolderIsStoredAsTextAndClearedByTheEmptyText) {
    {
        SettingsDir dir;
        EXPECT_EQ(ReadImageFolder(), "");
        EXPECT_FALSE(dir.Has(Hklm)) << "a read created the key";
    }
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"\"ImageFolder\"=\"/home/u/Pictures\"\n", "/home/u/Pictures"},
        {"\"ImageFolder\"=\"\"\n", ""},
        {"\"ImageFolder\"=dword:00000001\n", ""}, // not a text
    };
    for (const auto& c : cases) {
        SettingsDir dir;
        dir.Put(Hklm, SettingsFile(c.stored));
        EXPECT_EQ(ReadImageFolder(), c.expected) << c.stored;
    }
    SettingsDir dir;
    // Puts a neighbour into the same key first, so the last check can show that setting and
    // clearing the folder leaves it alone.
    ASSERT_TRUE(WriteFrameDelay(20));
    ASSERT_TRUE(WriteImageFolder("/srv/photos with space"));
    EXPECT_NE(dir.Get(Hklm).find("\"ImageFolder\"=\"/srv/photos with space\""), std::string::npos);
    EXPECT_EQ(ReadImageFolder(), "/srv/photos with space");
    ASSERT_TRUE(WriteImageFolder(""));
    // Holds whether clearing removes the value or stores an empty one; both read as "".
    EXPECT_EQ(ReadImageFolder(), "");
    EXPECT_EQ(ReadFrameDelay(), 20) << "the other values of the key must stay";
}

// The data-folder box keeps its text for a folder that is really missing; settings that could
// not be read are named with their fault instead of passing for an empty "InstFolder".
TEST(SharedSettings, DataFolderMessageNamesUnreadableSettings) {
    SettingsDir dir;
    const std::string file = dir.File(Hklm);
    // Never created, so the folder is really missing. The slash matches what ReadInstFolder
    // returns, which lets the messages be compared whole.
    const std::string gone = dir.File("gone") + "/";
    const std::string stored = SettingsFile("\"InstFolder\"=\"" + gone + "\"\n");
    // The third row puts a UTF-8 byte order mark before good settings, which must still be read.
    // The last two rows must name the settings file and its fault instead of a data folder.
    const struct {
        std::string text; // "": no file; "fifo": a FIFO in its place
        std::string message;
    } cases[] = {
        {"", "Data folder does not exist!\r\n\"\""},
        {stored, "Data folder does not exist!\r\n\"" + gone + "\""},
        {"\xEF\xBB\xBF" + stored, "Data folder does not exist!\r\n\"" + gone + "\""},
        {"\x7f\x45\x4c\x46\x02\x01 binary junk\n",
         "Settings could not be read!\r\n\"" + file +
             "\" is damaged: line 1 cannot be understood."},
        {"fifo", "Settings could not be read!\r\n\"" + file +
                     "\" is a named pipe (FIFO), not a regular file."},
    };
    for (const auto& c : cases) {
        // Clears the previous row's file: mkfifo fails on a path that exists, and the empty row
        // needs none there. Removing a missing file is no error.
        std::filesystem::remove(file);
        if (c.text == "fifo") {
            // Opening a FIFO for reading normally waits for a writer, and there is none, so this
            // row also shows that the read does not hang.
            ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
        } else if (!c.text.empty()) {
            dir.Put(Hklm, c.text);
        }
        // The argument is only the folder's text, so the fault in the settings has to reach the
        // message by another way than this call.
        EXPECT_EQ(DataFolderMessage(ReadInstFolder()), c.message) << c.text;
    }
    // The last row left its FIFO here, and writing into that would wait for a reader.
    std::filesystem::remove(file);
    dir.Put(Hklm, stored);
    // The file itself is good this time; it is the folder setting that points at a file, so the
    // message must blame the folder.
    setenv("VORLA_SETTINGS_DIR", file.c_str(), 1);
    EXPECT_EQ(DataFolderMessage(ReadInstFolder()),
              "Settings could not be read!\r\nThe settings folder \"" + file +
                  "\" is a file, not a folder.");
}

} // namespace
