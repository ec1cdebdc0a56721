// The configuration dialog in this process under Xvfb: the speed conversions of the table,
// the captions, and what OK stores.
#include "saver/SettingsDialog.h"

#include "framework/settings/PictureSource.h"
#include "framework/settings/SharedSettings.h"
#include "framework/settings/TextHelpers.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct SpeedRow {
    int32_t stored;   // "FrameDelay" before opening; 0: none stored
    int32_t position; // track bar position on opening
    int32_t percent;  // shown in the group caption
    int32_t saved;    // stored by OK without moving the bar
};

// The conversions through MapRange on their own.
TEST(MapRange, SpeedConversions) {
    const SpeedRow rows[] = {{1, 50, 99, 3},   {2, 49, 97, 4},   {10, 39, 77, 11}, {17, 31, 61, 17},
                             {20, 27, 53, 20}, {30, 15, 29, 29}, {40, 3, 5, 38}};
    for (const SpeedRow& row : rows) {
        EXPECT_EQ(MapRange(row.stored, 1, 40, 50, 1), row.position) << row.stored;
        EXPECT_EQ(MapRange(row.position, 1, 50, 1, 100), row.percent) << row.stored;
        EXPECT_EQ(MapRange(row.position, 1, 50, 40, 1), row.saved) << row.stored;
    }
    EXPECT_EQ(MapRange(1, 1, 50, 40, 1), 40);
    EXPECT_EQ(MapRange(1, 1, 50, 1, 100), 1);
}

// One display for the whole process: GTK stays connected to the first it opens.
const std::string& SharedDisplay() {
    static Xvfb server("800x600x24");
    return server.Display();
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(SharedDisplay().empty());
        setenv("DISPLAY", SharedDisplay().c_str(), 1);
        setenv("VORLA_SETTINGS_DIR", settings.Path().c_str(), 1);
        // No ~/.xscreensaver and no pack of the user's, unless a test makes them.
        const char* home = std::getenv("HOME");
        savedHome = home != nullptr ? home : "";
        setenv("HOME", settings.Path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        ASSERT_TRUE(GfStart());
    }
    void TearDown() override {
        unsetenv("VORLA_SETTINGS_DIR");
        setenv("HOME", savedHome.c_str(), 1);
    }
    TempDir settings;
    std::string savedHome;
};

TEST_F(DialogTest, OpensAtTheStoredSpeedAndOkStoresItsMapping) {
    const SpeedRow rows[] = {{0, 31, 61, 17},  {1, 50, 99, 3},   {2, 49, 97, 4},   {10, 39, 77, 11},
                             {17, 31, 61, 17}, {20, 27, 53, 20}, {30, 15, 29, 29}, {40, 3, 5, 38}};
    for (const SpeedRow& row : rows) {
        if (row.stored != 0) WriteFrameDelay(row.stored);
        SettingsDialog form;
        form.LoadSettings();
        EXPECT_EQ(GfTrackBarPosition(form.barSpeed), row.position) << row.stored;
        EXPECT_EQ(GfCaption(form.boxMain), "Animation Speed " + std::to_string(row.percent) + "%");
        form.OkClicked();
        EXPECT_EQ(ReadFrameDelay(), row.saved) << row.stored;
    }
}

TEST_F(DialogTest, MovingTheBarUpdatesTheCaptionAndOkStoresTheNewSpeed) {
    const struct {
        int32_t position, percent, saved;
    } ends[] = {{1, 1, 40}, {50, 99, 3}, {26, 51, 21}};
    for (const auto& end : ends) {
        SettingsDialog form;
        form.LoadSettings();
        GfTrackBarSetPosition(form.barSpeed, end.position);
        EXPECT_EQ(GfCaption(form.boxMain), "Animation Speed " + std::to_string(end.percent) + "%");
        form.OkClicked();
        EXPECT_EQ(ReadFrameDelay(), end.saved);
    }
}

TEST_F(DialogTest, CancelStoresNothing) {
    WriteFrameDelay(40);
    SettingsDialog form;
    form.LoadSettings();
    GfTrackBarSetPosition(form.barSpeed, 50);
    form.btnCancelClick();
    EXPECT_EQ(ReadFrameDelay(), 40);
}

// The line under the speed says which pictures the show will play, with the reasons in its
// hint; OK stores the dialog's folder, and "Use the built-in pictures" clears it, so that the
// show falls back to the pack.
TEST_F(DialogTest, PicturesLineFollowsTheChoiceAndOkStoresIt) {
    const std::string photos = settings.File("photos");
    const std::string empty = settings.File("empty");
    std::filesystem::create_directories(photos);
    std::filesystem::create_directories(empty);
    WriteFile(photos + "/a.jpg", "picture");
    WriteFile(settings.File("xs-photos.png"), "picture");
    ASSERT_TRUE(WriteImageFolder(photos + "/"));
    SettingsDialog form;
    form.LoadSettings();
    EXPECT_EQ(GfCaption(form.labPictures), "Folder: photos"); // the name, the path in the hint
    EXPECT_EQ(GfHint(form.labPictures), "Pictures from ImageFolder \"" + photos + "/\"");
    form.btnBuiltInClick();
    EXPECT_EQ(GfCaption(form.labPictures), "Built-in pictures");
    EXPECT_EQ(ReadImageFolder(), photos + "/") << "stored before OK";
    form.OkClicked();
    EXPECT_EQ(ReadImageFolder(), "");
    EXPECT_EQ(ChoosePictureSource(CurrentPictureSourceInputs("")).origin,
              PictureOrigin::InstalledPack);

    // A folder without pictures shows what the show falls back to, and why.
    WriteFile(settings.File(".xscreensaver"), "chooseRandomImages: True\nimageDirectory: ~\n");
    ASSERT_TRUE(WriteImageFolder(empty));
    SettingsDialog again;
    again.LoadSettings();
    EXPECT_EQ(GfCaption(again.labPictures),
              "xscreensaver: " + std::filesystem::path(settings.Path()).filename().string());
    EXPECT_EQ(GfHint(again.labPictures),
              "Pictures not taken from ImageFolder \"" + empty +
                  "\": the folder holds no pictures\nPictures from xscreensaver's imageDirectory "
                  "\"" +
                  settings.Path() + "\"");
    again.btnBuiltInClick();
    again.btnCancelClick();
    EXPECT_EQ(ReadImageFolder(), empty) << "Cancel stored the cleared folder";
}

// The image hack's settings open as stored (unset: the classic show of a pack), OK stores what
// is chosen and Cancel nothing; a hold the list does not offer shows as the nearest choice and
// stays as stored unless another is chosen.
TEST_F(DialogTest, ShowChoicesOpenAsStoredAndOkStoresThem) {
    {
        SettingsDialog form;
        form.LoadSettings();
        EXPECT_EQ(GfCaption(form.labHold), "Time per picture");
        EXPECT_EQ(GfChoiceText(form.lstHold), "30 to 40 seconds");
        EXPECT_EQ(GfCaption(form.chkFitWhole), "Fit whole photo");
        EXPECT_FALSE(GfChecked(form.chkFitWhole));
        EXPECT_EQ(GfCaption(form.labCaptions), "Captions");
        EXPECT_EQ(GfChoiceText(form.lstCaptions), "On pack pictures");
        EXPECT_EQ(GfCaption(form.chkPackFlips), "Flip and mirror pack pictures");
        EXPECT_TRUE(GfChecked(form.chkPackFlips));
        GfSetChoice(form.lstHold, 4);
        GfSetChecked(form.chkFitWhole, true);
        GfSetChoice(form.lstCaptions, 2);
        GfSetChecked(form.chkPackFlips, false);
        EXPECT_EQ(GfChoiceText(form.lstHold), "2 minutes");
        EXPECT_EQ(GfChoiceText(form.lstCaptions), "Off");
        form.OkClicked();
    }
    QshowChoices stored = ReadShowChoices();
    EXPECT_EQ(stored.HoldSeconds, 120);
    EXPECT_TRUE(stored.FitWholePhoto);
    EXPECT_EQ(stored.Captions, CaptionChoice::Off);
    EXPECT_FALSE(stored.PackFlips);

    ASSERT_TRUE(WriteShowChoices({45, false, CaptionChoice::EveryPicture, true}));
    {
        SettingsDialog form;
        form.LoadSettings();
        EXPECT_EQ(GfChoiceText(form.lstHold), "30 to 40 seconds"); // nearest to 45
        EXPECT_EQ(GfChoiceText(form.lstCaptions), "On every picture");
        GfSetChecked(form.chkFitWhole, true);
        form.OkClicked();
    }
    stored = ReadShowChoices();
    EXPECT_EQ(stored.HoldSeconds, 45);
    EXPECT_TRUE(stored.FitWholePhoto);
    {
        SettingsDialog form;
        form.LoadSettings();
        GfSetChoice(form.lstHold, 0);
        GfSetChecked(form.chkFitWhole, false);
        form.btnCancelClick();
    }
    stored = ReadShowChoices();
    EXPECT_EQ(stored.HoldSeconds, 45);
    EXPECT_TRUE(stored.FitWholePhoto);
}

TEST_F(DialogTest, CaptionsAndTheLinkUnderTheBar) {
    SettingsDialog form;
    form.LoadSettings();
    EXPECT_EQ(GfFormCaption(form.frmConfig), "Vorlatic Effect 1.0");
    EXPECT_EQ(GfCaption(form.labHome), "Click here to visit home page");
    EXPECT_EQ(GfLeft(form.labHome), GfLeft(form.barSpeed));
    EXPECT_EQ(GfWidth(form.labHome), GfWidth(form.barSpeed));
    EXPECT_EQ(GfTrackBarMin(form.barSpeed), 1);
    EXPECT_EQ(GfTrackBarMax(form.barSpeed), 50);
    EXPECT_EQ(HomePageAddress(), VORLA_HOME_URL);
}

} // namespace
