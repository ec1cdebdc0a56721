#include "DummyScreen.h"
#include "player/FancyText.h"
#include "player/PackSource.h"
#include "player/PlayerState.h"
#include "player/RandomPick.h"
#include "tests/support/PackFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

class SequencerTest : public DummyPlayer {
  public:
    void SetUp() override {
        DummyPlayer::SetUp();
        show.FirstPicture = true;
        SeqInit(show);
    }
    void TearDown() override {
        SeqDone(show);
        show.Source.reset();
        DummyScreen::TearDown();
    }
    // A picture of `value` everywhere, as the sequencer's current picture.
    void FillPicture(uint8_t value) {
        Qimage& picture = show.Sequencer.Picture;
        ImgFree(picture);
        ImgAlloc(picture, 640, 480, 8);
        std::memset(picture.data, value, size_t(640 * 480));
    }
    int32_t NonBlackRows() {
        int32_t rows = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (At(x, y) != 0) {
                    ++rows;
                    break;
                }
        return rows;
    }
};

TEST(Timeline, SecondsBecomeFramesAtTheDelayInForce) {
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    show.FrameDelay = 17;
    EXPECT_EQ(RandomFrames(show, 10, 10), 588);
    EXPECT_EQ(RandomFrames(show, 12, 12), 706);
    for (int i = 0; i < 300; ++i) {
        int32_t f = RandomFrames(show, 8, 10);
        EXPECT_GE(f, 471);
        EXPECT_LE(f, 588);
    }
    show.FrameDelay = 1000;
    bool seen[11] = {};
    for (int i = 0; i < 300; ++i) {
        int32_t f = RandomFrames(show, 8, 10);
        ASSERT_GE(f, 8);
        ASSERT_LE(f, 10);
        seen[f] = true;
    }
    EXPECT_TRUE(seen[8] && seen[9] && seen[10]);
}

TEST(Timeline, FramesRoundHalvesToEvenAndNeverDropBelowOne) {
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    show.FrameDelay = 2;
    EXPECT_EQ(FramesFor(show, 5), 2);
    EXPECT_EQ(FramesFor(show, 7), 4);
    EXPECT_EQ(FramesFor(show, 0), 1);
    EXPECT_EQ(FramesFor(show, -1000), 1);
}

TEST(Timeline, EveryDurationDrawsExactlyOneNumber) {
    const auto owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    show.FrameDelay = 17;
    show.Random.Seed = 5;
    RandomFrames(show, 12, 12);
    EXPECT_EQ(show.Random.Seed, 5u * 134775813u + 1u);
}

TEST_F(SequencerTest, MaskedCopyKeepsOnlyTheValueWindow) {
    Qimage picture;
    ImgClear(picture);
    ImgAlloc(picture, 640, 480, 8);
    for (int32_t x = 0; x < 640; ++x)
        picture.data[x] = uint8_t(x); // row 0: 0..255 repeating
    CopyMasked(show.Screen, picture, 0, 0, 168, 40, 0, 0, 1, 256);
    for (int32_t v : {39, 169, 0, 255})
        EXPECT_EQ(At(v, 0), 0) << v;
    for (int32_t v : {40, 100, 168})
        EXPECT_EQ(At(v, 0), v) << v;
    CopyMasked(show.Screen, picture, 0, 0, 255, 0, 0, 0, 1, 640);
    for (int32_t v : {1, 39, 169, 255})
        EXPECT_EQ(At(v, 0), v) << v;
    ImgFree(picture);
}

TEST_F(SequencerTest, MaskedCopyClampsToPictureAndScreen) {
    Qimage picture;
    ImgClear(picture);
    ImgAlloc(picture, 640, 480, 8);
    std::memset(picture.data, 7, 640 * 480);
    struct Case {
        int32_t sx, sy, dy, dx, rows, cols;
        int32_t x0, y0, x1, y1; // expected written rectangle, inclusive; x0 < 0 for none
    };
    const Case cases[] = {
        {0, -5, -5, 0, 10, 640, 0, 0, 639, 9},       // negative rows start at row 0
        {0, 470, 470, 0, 20, 640, 0, 470, 639, 479}, // cut at the bottom
        {600, 0, 0, 600, 1, 100, 600, 0, 639, 0},    // cut at the right
        {0, 0, 0, 630, 2, 640, 630, 0, 639, 1},      // destination shifts the cut
        {0, 0, 479, 0, 5, 10, 0, 479, 9, 479},       // one screen row left
        {0, 0, 0, 0, 0, 640, -1, 0, 0, 0},           // nothing
        {0, 0, 0, 0, -3, 640, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Clear();
        CopyMasked(show.Screen, picture, c.sx, c.sy, 255, 0, c.dy, c.dx, c.rows, c.cols);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                bool inside = c.x0 >= 0 && x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(At(x, y), inside ? 7 : 0)
                    << "case sy=" << c.sy << " dx=" << c.dx << " at " << x << "," << y;
            }
    }
    ImgFree(picture);
}

TEST_F(SequencerTest, PartialRevealCopiesEveryRowOnce) {
    FillPicture(9);
    Qsequencer& seq = show.Sequencer;
    seq.MaskLow = 0;
    seq.MaskHigh = 255;
    seq.PartialEnd = 471;
    RevealCmd(show, RevealFree);
    RevealCmd(show, RevealStart);
    EXPECT_EQ(seq.Reveal->Top, 241);
    EXPECT_EQ(seq.Reveal->Bottom, 240);
    std::vector<int> copies(480, 0);
    for (int32_t frame = 2; frame <= seq.PartialEnd; ++frame) {
        seq.Progress = double(frame) / seq.PartialEnd;
        RevealCmd(show, RevealAdvance);
        for (int32_t y = 0; y < 480; ++y)
            copies[size_t(y)] += At(0, y) != 0;
        Clear();
    }
    // The last frame's band ends one row past the picture; the clamp then copies the bottom
    // row a second time, with the same pixels.
    for (int32_t y = 0; y < 479; ++y)
        EXPECT_EQ(copies[size_t(y)], 1) << "row " << y;
    EXPECT_GE(copies[479], 1);
    EXPECT_LE(copies[479], 2);
    EXPECT_EQ(seq.Reveal->Top, 0);
    EXPECT_EQ(seq.Reveal->Bottom, 480);
}

TEST_F(SequencerTest, OverfullRevealStaysInsideTheScreen) {
    FillPicture(9);
    Qsequencer& seq = show.Sequencer;
    seq.MaskLow = 0;
    seq.MaskHigh = 255;
    RevealCmd(show, RevealFree);
    RevealCmd(show, RevealStart);
    seq.Progress = 1.05; // the last frame of a full reveal goes slightly past 1
    RevealCmd(show, RevealAdvance);
    EXPECT_EQ(NonBlackRows(), 480);
}

class SequencerShow : public SequencerTest {
  public:
    std::string pack = "/tmp/vorla-seq-" + std::to_string(getpid()) + ".dat";
    void SetUp() override {
        SequencerTest::SetUp();
        std::vector<RawRecord> records;
        for (int i = 0; i < 3; ++i)
            records.push_back(PatternRecord(640, 480, [](int32_t x, int32_t) { return x % 256; }));
        WritePack(pack, records);
        show.Sequencer.PickerSeed = 0;
        show.Source = std::make_unique<PackSource>(pack);
        ASSERT_TRUE(show.Source->Open(show, 640, 480));
    }
    void TearDown() override {
        std::remove(pack.c_str());
        SequencerTest::TearDown();
    }
};

TEST_F(SequencerShow, FirstPictureIsRevealedOnceInFullAndHeldTwelveSeconds) {
    Qsequencer& seq = show.Sequencer;
    SeqStep(show);
    EXPECT_EQ(seq.Started, 1);
    EXPECT_EQ(seq.Frame, 0);
    EXPECT_EQ(seq.Picture.width, 640);
    SeqStep(show); // frame 1 sets up the band and copies nothing
    EXPECT_EQ(NonBlackRows(), 0);
    EXPECT_FALSE(show.FirstPicture);
    EXPECT_EQ(seq.MaskLow, 0);
    EXPECT_EQ(seq.MaskHigh, 255);
    EXPECT_EQ(seq.PauseEnd, seq.PartialEnd);
    EXPECT_EQ(seq.FullEnd, seq.PartialEnd);
    EXPECT_EQ(seq.HoldEnd - seq.FullEnd, 706);
    EXPECT_GE(seq.PartialEnd, 471);
    EXPECT_LE(seq.PartialEnd, 588);
    while (seq.Frame < seq.PartialEnd)
        SeqStep(show);
    EXPECT_EQ(NonBlackRows(), 480);
    // Values 0 and 255 were both copied (mirroring moves columns, not values).
    bool zero = false, top = false;
    for (int32_t x = 0; x < 640; ++x) {
        zero |= At(x, 100) == 0;
        top |= At(x, 100) == 255;
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(zero);
    const int32_t holdEnd = seq.HoldEnd;
    int32_t frames = seq.Frame;
    while (seq.Started == 1) {
        SeqStep(show);
        ++frames;
    }
    EXPECT_EQ(frames, holdEnd + 1); // the frame after the hold prepares the next picture
    EXPECT_EQ(seq.Frame, 0);
}

// The first picture holds 12 s, or the hold chosen where that is shorter (--hold 5): a
// picture never stays less time than the first one.
TEST_F(SequencerShow, TheFirstHoldIsNeverLongerThanTheHoldChosen) {
    const struct {
        int32_t seconds, firstHoldMs;
    } cases[] = {{DefaultHoldSeconds, 12000}, {600, 12000}, {12, 12000}, {10, 10000}, {5, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        SeqInit(show);
        show.FirstPicture = true;
        show.Choices.HoldSeconds = c.seconds;
        Qsequencer& seq = show.Sequencer;
        SeqStep(show); // prepares the picture
        SeqStep(show); // sets up its timeline
        EXPECT_EQ(seq.HoldEnd - seq.FullEnd, FramesFor(show, c.firstHoldMs));
        SeqDone(show);
    }
}

// A photo is never mirrored, flipped or captioned, over many pictures, unless the user asks for
// captions on every picture; a pack's pictures are, at the rates the show's rules give (a third
// mirrored, a third flipped, a third captioned), as far as the user's choices allow.
TEST_F(SequencerTest, VariationsFollowTheSourceAndTheChoices) {
    FtSetFont("Tahoma");
    FtSetHeight(12);
    FtSetRange(16, 224);
    CaptionsInit(show.Captions);
    // Each row's own level, each column's own level: every turn shows.
    QownedImage original;
    ImgAlloc(original.img, 640, 480, 8);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            original.img.data[y * 640 + x] = uint8_t((x < 320 ? 20 : 60) + (y < 240 ? 0 : 120));
    QownedImage mirrored, flipped;
    ImgCopy(original.img, mirrored.img);
    ImgMirror(mirrored.img, mirrored.img);
    ImgCopy(original.img, flipped.img);
    ImgFlip(flipped.img, flipped.img);
    auto same = [](const Qimage& a, const Qimage& b) {
        return std::memcmp(a.data, b.data, size_t(a.size)) == 0;
    };
    const QpictureSuits pack{}, photo{false, false};
    const struct {
        const char* name;
        QpictureSuits suits;
        QshowChoices choices;
        int unchanged, mirror, flip, captioned; // in thirds of the pictures
    } cases[] = {
        {"photo", photo, {}, 3, 0, 0, 0},
        {"photo, captions on every picture",
         photo,
         {35, false, CaptionChoice::EveryPicture, true},
         2,
         0,
         0,
         1},
        {"pack, no captions", pack, {35, false, CaptionChoice::Off, true}, 1, 1, 1, 0},
        {"pack, no flips", pack, {35, false, CaptionChoice::PackPictures, false}, 2, 0, 0, 1},
    };
    constexpr int Pictures = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int counts[4] = {};
        for (int i = 0; i < Pictures; ++i) {
            QownedImage picture;
            ImgCopy(original.img, picture.img);
            VaryPicture(show, picture.img, SuitsAllowed(c.suits, c.choices));
            const int kind = same(picture.img, original.img)   ? 0
                             : same(picture.img, mirrored.img) ? 1
                             : same(picture.img, flipped.img)  ? 2
                                                               : 3;
            ++counts[kind];
        }
        const int expected[4] = {c.unchanged, c.mirror, c.flip, c.captioned};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(counts[k], expected[k] * Pictures / 3, expected[k] == 0 ? 0 : 75) << k;
    }
    CaptionsDone(show.Captions);
}

// A picture stays for the time chosen ("HoldSeconds"), drawn a seventh either way: unset, 30 to
// 40 s as the show has always held them.
TEST_F(SequencerShow, HoldsAreDrawnAroundTheChosenTime) {
    Qsequencer& seq = show.Sequencer;
    show.FirstPicture = false;
    const struct {
        int32_t seconds;
        int32_t lowMs, highMs;
    } cases[] = {{DefaultHoldSeconds, 30000, 40000}, {120, 102857, 137143}, {5, 4286, 5714}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        show.Choices.HoldSeconds = c.seconds;
        int32_t shortest = INT32_MAX, longest = 0;
        for (int i = 0; i < 200; ++i) {
            seq.Frame = SeqFirstFrame; // the next step prepares the next picture
            SeqStep(show);
            ASSERT_EQ(seq.Frame, 0);
            shortest = std::min(shortest, seq.HoldEnd - seq.FullEnd);
            longest = std::max(longest, seq.HoldEnd - seq.FullEnd);
        }
        EXPECT_GE(shortest, FramesFor(show, c.lowMs));
        EXPECT_LE(longest, FramesFor(show, c.highMs));
        // The whole range is used, not one end of it.
        EXPECT_LT(shortest, FramesFor(show, (3 * c.lowMs + c.highMs) / 4));
        EXPECT_GT(longest, FramesFor(show, (c.lowMs + 3 * c.highMs) / 4));
    }
}

TEST_F(SequencerShow, LaterPicturesRevealAWindowThenEverything) {
    Qsequencer& seq = show.Sequencer;
    show.FirstPicture = false;
    SeqStep(show);
    SeqStep(show);
    EXPECT_GE(seq.MaskLow, 0);
    EXPECT_LE(seq.MaskLow, 127);
    EXPECT_EQ(seq.MaskHigh, seq.MaskLow + 128);
    EXPECT_EQ(seq.PauseEnd - seq.PartialEnd, 588);
    while (seq.Frame < seq.PartialEnd)
        SeqStep(show);
    // Only values inside the window reached the screen (the screen started black).
    for (int32_t x = 0; x < 640; ++x) {
        uint8_t v = At(x, 240);
        if (v != 0) {
            EXPECT_GE(v, seq.MaskLow);
            EXPECT_LE(v, seq.MaskHigh);
        }
    }
    while (seq.Frame <= seq.PauseEnd)
        SeqStep(show);
    SeqStep(show); // first frame of the full reveal
    EXPECT_EQ(seq.MaskLow, 0);
    EXPECT_EQ(seq.MaskHigh, 255);
    while (seq.Frame < seq.FullEnd)
        SeqStep(show);
    for (int32_t x = 0; x < 256; ++x) {
        bool found = false;
        for (int32_t c = 0; c < 640 && !found; ++c)
            found = At(c, 0) == x;
        EXPECT_TRUE(found) << "value " << x;
    }
}

// The show on screens of other sizes and shapes than the pack's pictures.
struct ScreenShape {
    int32_t width, height;
    int32_t left, top, fitWidth, fitHeight; // where a 640 x 480 picture sits
};
void PrintTo(const ScreenShape& shape, std::ostream* out) {
    *out << shape.width << "x" << shape.height;
}

class SequencerOnScreen : public SequencerTest, public ::testing::WithParamInterface<ScreenShape> {
  public:
    std::string pack = "/tmp/vorla-seq-shape-" + std::to_string(getpid()) + ".dat";
    void SetUp() override {
        outWidth = GetParam().width;
        outHeight = GetParam().height;
        SequencerTest::SetUp();
        show.Captions.clear(); // a caption's outline is index 0, like the bars
    }
    void TearDown() override {
        std::remove(pack.c_str());
        SequencerTest::TearDown();
    }
    // A pack of flat pictures, so that mirrors and flips change nothing.
    void FlatPack(uint8_t value) {
        WritePack(pack, {PatternRecord(640, 480, [&](int32_t, int32_t) { return value; })});
        show.Source = std::make_unique<PackSource>(pack);
        ASSERT_TRUE(show.Source->Open(show, show.Screen.Width, show.Screen.Height));
    }
};

// A pack's 640 x 480 picture fills the picture area of any screen, bars of index 0 around it,
// and the band grows from the screen's centre row in the same frames at every height.
TEST_P(SequencerOnScreen, PackPicturesAreFittedWithBarsAndRevealedFromTheCentre) {
    const ScreenShape shape = GetParam();
    FlatPack(100);
    Qsequencer& seq = show.Sequencer;
    SeqStep(show);
    SeqStep(show);
    while (seq.Frame < seq.PartialEnd / 2)
        SeqStep(show);
    const double half = shape.height * 0.5;
    const double reach = half * double(seq.Frame) / double(seq.PartialEnd);
    EXPECT_NEAR(seq.Reveal->Top, half - reach, 1);
    EXPECT_NEAR(seq.Reveal->Bottom, half + reach, 1);
    while (seq.Frame < seq.PartialEnd)
        SeqStep(show);
    for (int32_t y = 0; y < shape.height; ++y)
        for (int32_t x = 0; x < shape.width; ++x) {
            const bool inside = x >= shape.left && x < shape.left + shape.fitWidth &&
                                y >= shape.top && y < shape.top + shape.fitHeight;
            ASSERT_EQ(At(x, y), inside ? 100 : 0) << x << "," << y;
        }
    // What the presenter shows is the index screen, pixel for pixel.
    const auto& out = static_cast<MemoryPresenter&>(*screen.Output);
    ASSERT_EQ(out.Width(), shape.width);
    EXPECT_EQ(out.Output(), screen.Index);
}

// A picture of the screen's own size is copied 1:1, every pixel.
TEST_P(SequencerOnScreen, APictureOfTheScreensSizeIsShownPixelForPixel) {
    const ScreenShape shape = GetParam();
    Qimage& picture = show.Sequencer.Picture;
    ImgAlloc(picture, shape.width, shape.height, 8);
    for (int32_t y = 0; y < shape.height; ++y)
        for (int32_t x = 0; x < shape.width; ++x)
            picture.data[size_t(y) * size_t(shape.width) + size_t(x)] = uint8_t(x * 7 + y * 3);
    SeqRedraw(show);
    EXPECT_EQ(std::memcmp(screen.Index.data(), picture.data, screen.Index.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SequencerOnScreen,
                         ::testing::Values(ScreenShape{1920, 1080, 240, 0, 1440, 1080},
                                           ScreenShape{2560, 1080, 560, 0, 1440, 1080},
                                           ScreenShape{1080, 1920, 0, 555, 1080, 810},
                                           ScreenShape{320, 200, 26, 0, 267, 200}),
                         [](const ::testing::TestParamInfo<ScreenShape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// A window resized during the hold: the index screen is made again at the new size, and the same
// picture is on it at once, fitted to the new shape, with nothing of the old size left.
TEST_F(SequencerShow, AResizeDuringTheHoldShowsTheSamePictureAtTheNewSize) {
    Qsequencer& seq = show.Sequencer;
    screen.OwnWindow = true; // a window: no input is read
    while (seq.Started == 0 || seq.Frame <= seq.FullEnd)
        SeqStep(show);
    auto& out = static_cast<MemoryPresenter&>(*screen.Output);
    out.Resize(1280, 720);
    HandleInput(show);
    ASSERT_EQ(screen.Width, 1280);
    ASSERT_EQ(screen.Height, 720);
    ASSERT_EQ(out.Width(), 1280);
    EXPECT_EQ(out.Output(), screen.Index);
    Qscale fit;
    ScaleSetup(fit, 640, 480, 1280, 720);
    ASSERT_EQ(fit.Left, 160);
    std::vector<uint8_t> row(1280);
    for (int32_t y = 0; y < 720; ++y) {
        ScaleLine(fit, seq.Picture.data, 640, y, row.data());
        ASSERT_EQ(std::memcmp(row.data(), screen.Index.data() + size_t(y) * 1280, 1280), 0)
            << "row " << y;
    }
    for (int32_t y = 0; y < 720; y += 7) {
        EXPECT_EQ(At(0, y), 0);
        EXPECT_EQ(At(159, y), 0);
        EXPECT_EQ(At(1279, y), 0);
    }
    // The hold goes on, and the next picture comes at the new size.
    const int32_t started = seq.Started;
    while (seq.Started == started)
        SeqStep(show);
    EXPECT_EQ(seq.Fit.OutWidth, 1280);
}

} // namespace
