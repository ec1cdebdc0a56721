/*
 * Checks the caption unit from its settings up to a whole picture: the colour range, the gradient
 * that recolours one pixel value, the caption made from a text, and its place in a picture. The
 * font and range settings are shared by the whole process, so the fixture sets them before each
 * test and puts them back after it. Tests with random choices set a seed, work out the expected
 * picture with the same draws in the same order, then set the seed again and let the unit draw.
 */
#include "player/FancyText.h"

#include "framework/runtime/TrackedResources.h"
#include "platform/Font.h"
#include "player/PlayerState.h"
#include "player/RandomPick.h"
#include "player/Sequencer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// 200 lies inside the caption range of 16 to 224, so a glyph pixel can have this value too.
constexpr uint8_t Ground = 200; // the picture's own pixels in these tests

// The player's caption settings for each test, and the unit's initial ones afterwards.
class FancyTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FtSetFont("Tahoma");
        FtSetHeight(12);
        FtSetRange(16, 224);
        CaptionsInit(show.Captions);
    }
    void TearDown() override {
        CaptionsDone(show.Captions);
        FtSetFont("Tahoma");
        FtSetHeight(24);
        FtSetRange(0, 255);
    }

    // `show` refers into `owned`, and members are initialised in the order of declaration, so
    // `owned` has to stay first.
    std::unique_ptr<Qplayer> owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
};

// Fills `image` in place: the tracked memory knows its buffer by the record's address.
void Filled(Qimage& image, int32_t width, int32_t height, uint8_t value) {
    ImgClear(image);
    ImgAlloc(image, width, height, 8);
    MemFill(image.data, image.size, value);
}

} // namespace

TEST_F(FancyTextTest, RangeIsClampedLowFirst) {
    struct Case {
        int32_t low, high, wantLow, wantHigh;
    };
    // Low is clamped to 0..255 first, then high is raised to at least low: 300, 10 gives low 255,
    // and high 10 rises to 255. In 100, 50 nothing is out of bounds, but high still rises to 100.
    for (Case c : {Case{300, 10, 255, 255}, Case{100, 50, 100, 100}, Case{-5, 300, 0, 255},
                   Case{16, 224, 16, 224}, Case{7, 7, 7, 7}}) {
        FtSetRange(c.low, c.high);
        EXPECT_EQ(FtSettings.Low, c.wantLow) << c.low << "," << c.high;
        EXPECT_EQ(FtSettings.High, c.wantHigh) << c.low << "," << c.high;
    }
}

TEST_F(FancyTextTest, GradientRunsAcrossTheColumns) {
    Qimage image{};
    Filled(image, 100, 2, 2);
    image.data[100 + 50] = 9; // another value in the second row
    FtGradient(image, 2);
    // The value is low + (high - low + 1) * x / width in whole numbers, here 16 + 209 * x / 100:
    // column 50 gives 16 + 104 = 120 and column 99 gives 16 + 206 = 222. The last column stays
    // just below high, as x never reaches the width.
    EXPECT_EQ(image.data[0], 16);
    EXPECT_EQ(image.data[50], 120);
    EXPECT_EQ(image.data[99], 222);
    EXPECT_EQ(image.data[100 + 99], 222);
    EXPECT_EQ(image.data[100 + 50], 9) << "pixels of other values are kept";
    for (int32_t x = 1; x < 100; ++x)
        EXPECT_GE(image.data[x], image.data[x - 1]);

    // The whole range when the picture is as wide as the range.
    FtSetRange(0, 255);
    Qimage wide{};
    Filled(wide, 256, 1, 2);
    FtGradient(wide, 2);
    for (int32_t x = 0; x < 256; ++x)
        ASSERT_EQ(wide.data[x], x);
    ImgFree(wide);
    ImgFree(image);
}

TEST_F(FancyTextTest, CaptionIsOutlinedTextInGradientColours) {
    Qimage caption;
    ImgClear(caption);
    FtMake(caption, "Vorlatic Effect");
    ASSERT_EQ(caption.bitsPerPixel, 8);
    EXPECT_EQ(caption.height, 12 + 2);

    // The text is measured with a font of the same name and height, so the expected width holds
    // for whatever font the system provides. The caption is two pixels larger than the text each
    // way.
    PlatFont* font = FontCreate(FontSpec{"Tahoma", 12, 700, false, false, false, 1});
    int32_t width = 0, height = 0;
    FontTextExtent(*font, "Vorlatic Effect", width, height);
    FontDelete(font);
    EXPECT_EQ(caption.width, width + 2);

    std::set<int32_t> glyphValues;
    int32_t outline = 0;
    for (int32_t y = 0; y < caption.height; ++y)
        for (int32_t x = 0; x < caption.width; ++x) {
            const uint8_t v = caption.data[y * caption.width + x];
            outline += v == 0;
            // 0 is the outline and 1 the background that is not copied into a picture. The range
            // starts at 16, so no glyph colour can be mistaken for either.
            if (v == 0 || v == 1) continue;
            ASSERT_EQ(v, 16 + 209 * x / caption.width) << "glyph pixel " << x << "," << y;
            glyphValues.insert(v);
        }
    EXPECT_GT(outline, 100);
    EXPECT_GT(glyphValues.size(), 30u) << "the colours spread over the range";
    ImgFree(caption);
}

TEST_F(FancyTextTest, CaptionLandsInTheDrawnCorner) {
    Qimage caption;
    ImgClear(caption);
    FtMake(caption, "Vorlatic Effect");
    const int32_t w = caption.width, h = caption.height;
    // Indexed by the number drawn: top left, top right, bottom left, bottom right, each 16 pixels
    // in from the edges.
    const int32_t corners[4][2] = {
        {16, 16}, {640 - w - 16, 16}, {16, 480 - h - 16}, {640 - w - 16, 480 - h - 16}};
    std::set<int32_t> seen;
    // Seeds are tried until each corner has come up once; the limit of 199 seeds ends the loop if
    // one never does, and the count after it then fails.
    for (uint32_t seed = 1; seen.size() < 4 && seed < 200; ++seed) {
        show.Random.Seed = seed;
        // AddCaption draws one number before the one for the corner. The result is dropped here,
        // but without this draw the corner would be read from the wrong place in the sequence.
        RandomBelow(show.Random, 1);
        const int32_t corner = RandomBelow(show.Random, 4);
        seen.insert(corner);
        Qimage expected{};
        Filled(expected, 640, 480, Ground);
        const int32_t cx = corners[corner][0], cy = corners[corner][1];
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t v = caption.data[y * w + x];
                if (v != 1) expected.data[(cy + y) * 640 + cx + x] = v;
            }

        Qimage picture{};
        Filled(picture, 640, 480, Ground);
        show.Random.Seed = seed;
        AddCaption(show.Captions, show.Random, picture);
        // These stop the test before the comparison below reads 640 * 480 bytes from a picture of
        // another size.
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        ASSERT_EQ(picture.bitsPerPixel, 8);
        EXPECT_EQ(std::memcmp(picture.data, expected.data, 640 * 480), 0) << "corner " << corner;
        ImgFree(picture);
        ImgFree(expected);
    }
    EXPECT_EQ(seen.size(), 4u);
    ImgFree(caption);
}

TEST_F(FancyTextTest, NoCaptionsMeansNoChangeAndNoDraws) {
    // TearDown calls CaptionsDone again, so it has to accept captions that are already released.
    CaptionsDone(show.Captions);
    Qimage picture{};
    Filled(picture, 640, 480, Ground);
    show.Random.Seed = 12345;
    AddCaption(show.Captions, show.Random, picture);
    EXPECT_EQ(show.Random.Seed, 12345u);
    for (int32_t i = 0; i < picture.size; ++i)
        ASSERT_EQ(picture.data[i], Ground);
    ImgFree(picture);
}

TEST_F(FancyTextTest, OversizedCaptionStaysInsideThePicture) {
    struct Case {
        int32_t width, height, fontHeight;
    };
    // Wider and higher than the picture, for every corner the seeds draw.
    for (Case c : {Case{640, 480, 600}, Case{640, 480, 120}, Case{40, 8, 12}}) {
        FtSetHeight(c.fontHeight);
        for (uint32_t seed = 1; seed < 12; ++seed) {
            Qimage picture{};
            Filled(picture, c.width, c.height, Ground);
            show.Random.Seed = seed;
            AddCaption(show.Captions, show.Random,
                       picture); // AddressSanitizer catches a write outside the buffer
            ASSERT_EQ(picture.width, c.width);
            ASSERT_EQ(picture.height, c.height);
            int32_t written = 0;
            for (int32_t i = 0; i < picture.size; ++i)
                written += picture.data[i] != Ground;
            // In the show's picture the visible part is drawn; in the tiny one, the corners
            // 16 pixels in lie outside it and nothing is drawn.
            if (c.width == 640) {
                EXPECT_GT(written, 0) << c.fontHeight << " seed " << seed;
            }
            ImgFree(picture);
        }
    }
}

// A pack's pictures (the default suits) are turned, then captioned on a second draw of 0; a
// source that allows less draws no number for what it does not allow (a photo: none at all).
TEST_F(FancyTextTest, VaryPictureDrawsOnlyWhatThePictureSuits) {
    // A picture that differs from its mirror image and its flipped one.
    Qimage original{};
    Filled(original, 640, 480, Ground);
    // 640 is not a multiple of 251, so each row starts 138 values on from the row above, modulo
    // 251, and a flip shows as clearly as a mirror image.
    for (int32_t i = 0; i < original.size; ++i)
        original.data[i] = static_cast<uint8_t>(i % 251);
    const QpictureSuits suitsCases[] = {
        QpictureSuits{}, {true, false}, {false, true}, {false, false}};
    for (const QpictureSuits& suits : suitsCases) {
        int32_t captioned = 0, turned = 0;
        for (uint32_t seed = 1; seed < 40; ++seed) {
            show.Random.Seed = seed;
            // 0 mirrors, 1 flips and 2 leaves the picture as it is. The 2 used when turning is not
            // allowed takes no number from the sequence, and neither does the caption test below,
            // where && stops before the draw.
            const int32_t turn = suits.Turn ? RandomBelow(show.Random, 3) : 2;
            const bool caption = suits.Caption && RandomBelow(show.Random, 3) == 0;
            Qimage expected;
            ImgClear(expected);
            ImgCopy(original, expected);
            if (turn == 0) ImgMirror(expected, expected);
            if (turn == 1) ImgFlip(expected, expected);
            if (caption) AddCaption(show.Captions, show.Random, expected);
            // Equal pixels alone would not reveal a draw too many or too few; the seed left at the
            // end does.
            const uint32_t seedAfter = show.Random.Seed;

            Qimage picture;
            ImgClear(picture);
            ImgCopy(original, picture);
            show.Random.Seed = seed;
            VaryPicture(show, picture, suits);
            EXPECT_EQ(show.Random.Seed, seedAfter) << "seed " << seed;
            EXPECT_EQ(std::memcmp(picture.data, expected.data, 640 * 480), 0) << "seed " << seed;
            captioned += caption;
            turned += turn != 2;
            ImgFree(picture);
            ImgFree(expected);
        }
        // Of 39 seeds about 13 should give a caption and about 26 a turn, so the limits of 5 and
        // 10 leave room for chance. Where a change is not allowed its count stays 0, and both
        // sides are false.
        EXPECT_EQ(captioned > 5, suits.Caption) << captioned;
        EXPECT_EQ(turned > 10, suits.Turn) << turned;
        if (!suits.Turn && !suits.Caption) {
            EXPECT_EQ(captioned + turned, 0);
        }
    }
    ImgFree(original);
}
