#include "player/ShowSource.h"

#include "DummyScreen.h"
#include "framework/demo/DemoPictures.h"
#include "framework/runtime/Sha256.h"
#include "player/FolderPictures.h"
#include "player/PackSource.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/SettingsDir.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// Long enough for any conversion: a hang, not a speed limit.
constexpr int HangMs = 60000;

// A show of a photo folder on a memory screen of outWidth x outHeight, with its own settings,
// cache and pack to fall back to.
class PhotoShow : public DummyPlayer {
  public:
    void SetUp() override {
        setenv("XDG_CACHE_HOME", settings.File("cache").c_str(), 1);
        DummyPlayer::SetUp();
        SeqInit(show);
        show.FirstPicture = true;
        std::filesystem::create_directories(Photos());
        WritePack(settings.File("pack.dat"), {SoundRecord(1, 640, 480), SoundRecord(2, 640, 480)});
        show.Choice.origin = PictureOrigin::Option;
        show.Choice.path = Photos();
        show.Fallback.origin = PictureOrigin::UserPack;
        show.Fallback.path = settings.File("pack.dat");
    }
    void TearDown() override {
        StopPictures(show);
        SeqDone(show);
        DummyPlayer::TearDown();
    }

    std::string Photos() const { return settings.File("photos"); }

    // Steps the show until its first picture is revealed whole.
    void RevealFirstPicture() {
        ASSERT_TRUE(StartPictures(show));
        Qsequencer& seq = show.Sequencer;
        ASSERT_TRUE(WaitFor(
            [&] {
                SeqStep(show);
                FollowPictures(show);
                return seq.Started == 1;
            },
            HangMs));
        while (seq.Frame <= seq.FullEnd)
            SeqStep(show);
    }

    // Widths of the runs of one level along screen row y.
    std::vector<int32_t> Runs(int32_t y) {
        std::vector<int32_t> runs{1};
        for (int32_t x = 1; x < screen.Width; ++x) {
            if (At(x, y) == At(x - 1, y))
                ++runs.back();
            else
                runs.push_back(1);
        }
        return runs;
    }

    bool RowIsBlack(int32_t y) {
        for (int32_t x = 0; x < screen.Width; ++x)
            if (At(x, y) != 0) return false;
        return true;
    }

    SettingsDir settings;
};

// A 16:9 photo: its leftmost tenth of one grey, its rightmost tenth of another, a ramp of every
// grey between them (so that the contrast step leaves the tones where they are).
TestPicture TonesAtTheEdges(int width, int height) {
    TestPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int tenth = width / 10;
            const auto level =
                uint8_t(x < tenth            ? 90
                        : x >= width - tenth ? 170
                                             : (x - tenth) * 255 / (width - 2 * tenth));
            picture.pixels.push_back({level, level, level});
        }
    return picture;
}

struct ScreenCase {
    int32_t width, height;
    bool whole;
    int32_t bars; // rows of black above and below
};
void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << (c.whole ? " whole" : " covered");
}

class PhotoOnScreen : public PhotoShow, public ::testing::WithParamInterface<ScreenCase> {
  public:
    void SetUp() override {
        outWidth = GetParam().width;
        outHeight = GetParam().height;
        PhotoShow::SetUp();
        show.Choices.FitWholePhoto = GetParam().whole;
    }
};

// After its reveal a photo reaches the screen's left and right edges: on a screen of its shape it
// fills the screen; shown whole on a 4:3 screen it has bars above and below instead.
TEST_P(PhotoOnScreen, BothEdgeTonesReachTheScreensSides) {
    const ScreenCase c = GetParam();
    ASSERT_TRUE(SaveVips(TonesAtTheEdges(1600, 900), Photos() + "/edges.png", VipsPng));
    RevealFirstPicture();
    for (int32_t y = 0; y < c.bars; ++y) {
        ASSERT_TRUE(RowIsBlack(y)) << y;
        ASSERT_TRUE(RowIsBlack(c.height - 1 - y)) << y;
    }
    for (int32_t y : {c.bars, c.height / 2, c.height - 1 - c.bars}) {
        SCOPED_TRACE(y);
        const uint8_t left = At(0, y), right = At(c.width - 1, y);
        EXPECT_NE(left, 0);
        EXPECT_NE(right, 0);
        EXPECT_LT(left, right);
        // Each tone fills its tenth of the width.
        EXPECT_EQ(At(c.width / 12, y), left);
        EXPECT_EQ(At(c.width - 1 - c.width / 12, y), right);
        EXPECT_NE(At(c.width / 2, y), left);
    }
    if (c.bars > 0) {
        EXPECT_FALSE(RowIsBlack(c.bars));
        EXPECT_FALSE(RowIsBlack(c.height - 1 - c.bars));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PhotoOnScreen,
                         ::testing::Values(ScreenCase{1920, 1080, false, 0},
                                           ScreenCase{1280, 720, true, 0},
                                           ScreenCase{1024, 768, true, 96}));

class StripesOnScreen : public PhotoShow {
  public:
    void SetUp() override {
        outWidth = 1920;
        outHeight = 1080;
        PhotoShow::SetUp();
    }
};

// A photo of the screen's size is shown pixel for pixel: stripes 6 pixels wide, 160 pairs of
// them across the screen.
TEST_F(StripesOnScreen, StripesSixPixelsWideStaySixPixelsWide) {
    ASSERT_TRUE(SaveVips(Stripes(1920, 1080, 6), Photos() + "/stripes.png", VipsPng));
    RevealFirstPicture();
    for (int32_t y : {0, 540, 1079}) {
        const std::vector<int32_t> runs = Runs(y);
        EXPECT_EQ(runs.size(), 320u) << y;
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](int32_t r) { return r == 6; })) << y;
    }
}

// A folder where nothing can be shown says so to the sequencer's request, which only waits; the
// pack takes its place between two frames, and the next request has a picture of the pack, varied
// as a pack's.
TEST_F(PhotoShow, AnEmptyFolderIsReplacedByThePackBetweenFrames) {
    std::ofstream(Photos() + "/broken.png") << "not a picture";
    ASSERT_TRUE(StartPictures(show));
    QownedImage picture;
    QpictureSuits suits;
    ASSERT_TRUE(WaitFor(
        [&] {
            EXPECT_FALSE(TakeShowPicture(show, picture.img, suits));
            return show.SourceEmpty;
        },
        HangMs));
    EXPECT_NE(dynamic_cast<FolderSource*>(show.Source.get()), nullptr);
    EXPECT_FALSE(TakeShowPicture(show, picture.img, suits)) << "asked again within the frame";
    FollowPictures(show);
    EXPECT_NE(dynamic_cast<PackSource*>(show.Source.get()), nullptr);
    EXPECT_FALSE(show.Quit);
    ASSERT_TRUE(TakeShowPicture(show, picture.img, suits));
    EXPECT_EQ(picture.img.width, 640);
    EXPECT_TRUE(suits.Turn);
    EXPECT_TRUE(suits.Caption);
}

// Asked at another size (the window was resized), the folder converts its photos again for it.
TEST_F(PhotoShow, APhotoComesAtTheSizeAskedFor) {
    ASSERT_TRUE(SaveVips(Waves(800, 600, 3), Photos() + "/waves.png", VipsPng));
    PhotoFolderOptions options;
    options.folder = Photos();
    FolderSource source(options);
    ASSERT_TRUE(source.Open(show, 640, 480));
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{400, 700}}) {
        QownedImage picture;
        SourceTake take = SourceTake::Pending;
        ASSERT_TRUE(WaitFor(
            [&] {
                return (take = source.Next(show, width, height, picture.img)) !=
                       SourceTake::Pending;
            },
            HangMs));
        ASSERT_EQ(take, SourceTake::Ready);
        EXPECT_EQ(picture.img.width, width);
        EXPECT_EQ(picture.img.height, height);
    }
}

struct PackCase {
    const char* name;
    bool checksum;  // the install's checksum recorded beside the pack
    bool demoCount; // as many pictures as the built-in ones
    bool native;    // so the pictures are drawn at the screen's size
};
void PrintTo(const PackCase& c, std::ostream* out) {
    *out << c.name;
}

// The installed pack's pictures on a 16:9 screen, where a 640 x 480 picture has bars at its
// sides.
class BuiltinOnScreen : public PhotoShow, public ::testing::WithParamInterface<PackCase> {
  public:
    void SetUp() override {
        outWidth = 480;
        outHeight = 270;
        PhotoShow::SetUp();
        const std::string pack = settings.File("data.dat");
        std::vector<RawRecord> records;
        const int count = GetParam().demoCount ? DemoPictureCount() : 2;
        for (int i = 0; i < count; ++i)
            records.push_back(SoundRecord(i + 1, 640, 480));
        WritePack(pack, records);
        if (GetParam().checksum) {
            std::string sum;
            ASSERT_TRUE(Sha256OfFile(pack, sum));
            std::ofstream(pack + ".sha256") << sum << "  data.dat\n";
        }
        show.Choice.origin = PictureOrigin::InstalledPack;
        show.Choice.path = pack;
        show.Fallback = show.Choice;
    }

    // Screen rows top..bottom are the current picture's, pixel for pixel.
    bool RowsArePicture(int32_t top, int32_t bottom) {
        const Qimage& picture = show.Sequencer.Picture;
        for (int32_t y = std::max(top, 0); y <= std::min(bottom, screen.Height - 1); ++y)
            if (std::memcmp(Pixels() + y * Pitch(), picture.data + size_t(y) * picture.width,
                            size_t(picture.width)) != 0)
                return false;
        return true;
    }

    bool ColumnIsBlack(int32_t x) {
        for (int32_t y = 0; y < screen.Height; ++y)
            if (At(x, y) != 0) return false;
        return true;
    }
};

// The first picture is on the screen at once, the installed pack's record standing in. Only
// when the pack is the installed demo pack is the picture drawn at the screen's size; it then
// takes the stand-in's place within the first reveal, in the same timeline, and fills the
// screen edge to edge. Any other pack keeps its 640 x 480 pictures, with bars.
TEST_P(BuiltinOnScreen, TheDemoPackIsDrawnAtTheScreensSize) {
    const PackCase c = GetParam();
    ASSERT_TRUE(StartPictures(show));
    const auto* source = dynamic_cast<BuiltinSource*>(show.Source.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->DrawsNatively(), c.native);

    Qsequencer& seq = show.Sequencer;
    SeqStep(show);
    ASSERT_EQ(seq.Started, 1) << "the first picture waits for nothing";
    EXPECT_EQ(seq.Picture.width, 640);
    EXPECT_EQ(seq.Picture.height, 480);
    EXPECT_TRUE(seq.Suits.Turn) << "varied as a pack's";
    EXPECT_TRUE(seq.Suits.Caption);

    // Halfway through the reveal, the show is held at one frame until the drawing is done.
    SeqStep(show); // the first picture's timeline
    const int32_t partialEnd = seq.PartialEnd, holdEnd = seq.HoldEnd;
    while (seq.Frame < seq.PartialEnd / 2)
        SeqStep(show);
    const int32_t middle = screen.Height / 2;
    EXPECT_EQ(At(0, middle), 0) << "the stand-in's bar";
    if (c.native) {
        ASSERT_TRUE(WaitFor(
            [&] {
                seq.Frame -= 1;
                SeqStep(show);
                return seq.Picture.width == screen.Width;
            },
            HangMs));
        EXPECT_EQ(seq.Picture.height, screen.Height);
        // The band already revealed is the drawn picture's, out to the edges.
        ASSERT_NE(seq.Reveal, nullptr);
        EXPECT_LT(seq.Reveal->Top, middle);
        EXPECT_TRUE(RowsArePicture(seq.Reveal->Top, seq.Reveal->Bottom));
    }
    while (seq.Frame <= seq.FullEnd)
        SeqStep(show);
    EXPECT_EQ(seq.Started, 1) << "one picture, not a second one";
    EXPECT_EQ(seq.PartialEnd, partialEnd);
    EXPECT_EQ(seq.HoldEnd, holdEnd);
    if (c.native) {
        EXPECT_EQ(seq.Picture.width, screen.Width);
        EXPECT_TRUE(RowsArePicture(0, screen.Height - 1)) << "the whole screen, 1:1";
    } else {
        EXPECT_EQ(seq.Picture.width, 640);
        for (int32_t x : {0, screen.Width - 1})
            EXPECT_TRUE(ColumnIsBlack(x)) << x;
        EXPECT_FALSE(RowIsBlack(0));
        EXPECT_FALSE(RowIsBlack(screen.Height - 1));
    }

    // The next picture is drawn at the screen's size too.
    if (c.native) {
        seq.Frame = seq.HoldEnd;
        ASSERT_TRUE(WaitFor(
            [&] {
                SeqStep(show);
                return seq.Started == 2;
            },
            HangMs));
        EXPECT_EQ(seq.Picture.width, screen.Width);
    }
}

INSTANTIATE_TEST_SUITE_P(Packs, BuiltinOnScreen,
                         ::testing::Values(PackCase{"installed", true, true, true},
                                           PackCase{"replaced", false, true, false},
                                           PackCase{"other", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the user chose for captions and the flips of pack pictures, over what each source suits.
TEST(SuitsAllowed, TheChoicesNarrowWhatTheSourceSuits) {
    const QpictureSuits pack{}, photo{false, false};
    const struct {
        QpictureSuits suits;
        CaptionChoice captions;
        bool flips;
        bool turn, caption;
    } cases[] = {
        {pack, CaptionChoice::PackPictures, true, true, true},
        {pack, CaptionChoice::Off, false, false, false},
        {pack, CaptionChoice::EveryPicture, true, true, true},
        {photo, CaptionChoice::PackPictures, true, false, false},
        {photo, CaptionChoice::EveryPicture, true, false, true},
        {photo, CaptionChoice::Off, true, false, false},
    };
    for (const auto& c : cases) {
        QshowChoices choices;
        choices.Captions = c.captions;
        choices.PackFlips = c.flips;
        const QpictureSuits allowed = SuitsAllowed(c.suits, choices);
        EXPECT_EQ(allowed.Turn, c.turn) << int(c.captions) << c.flips << c.suits.Turn;
        EXPECT_EQ(allowed.Caption, c.caption) << int(c.captions) << c.flips << c.suits.Turn;
    }
}

} // namespace
