#include "framework/photo/PhotoSteps.h"

#include "framework/pack/ShowPicture.h"
#include "framework/photo/PhotoConvert.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t Pixels = size_t(ShowWidth) * ShowHeight;

std::vector<uint8_t> Map(const std::function<uint8_t(int32_t x, int32_t y)>& level) {
    std::vector<uint8_t> grey(Pixels);
    for (int32_t y = 0; y < ShowHeight; ++y)
        for (int32_t x = 0; x < ShowWidth; ++x)
            grey[size_t(y) * ShowWidth + size_t(x)] = level(x, y);
    return grey;
}

std::vector<uint8_t> Checkerboard() {
    return Map([](int32_t x, int32_t y) { return uint8_t((x + y) % 2 ? 255 : 0); });
}

PhotoThumbnail ThumbnailOf(const TestPicture& picture) {
    PhotoPicture photo;
    PhotoFromDecoded(DecodedOf(picture), {ShowWidth, ShowHeight, false}, PhotoSteps{}, photo);
    return photo.thumbnail;
}

} // namespace

TEST(PhotoSteps, MeasuresCountBusyPairsAndLevels) {
    const std::vector<uint8_t> flat(Pixels, 90);
    const std::vector<uint8_t> ramp =
        Map([](int32_t x, int32_t) { return uint8_t(x * 256 / ShowWidth); });
    EXPECT_EQ(PhotoBusyShare(Checkerboard(), ShowWidth, ShowHeight), 1.0);
    EXPECT_EQ(PhotoBusyShare(flat, ShowWidth, ShowHeight), 0.0);
    EXPECT_EQ(PhotoBusyShare(ramp, ShowWidth, ShowHeight), 0.0); // steps of 1 level are no bands
    EXPECT_EQ(PhotoLevelsUsed(flat), 1);
    EXPECT_EQ(PhotoLevelsUsed(ramp), 256);
}

TEST(PhotoSteps, StretchSpreadsTheLevelsWithABoundedGain) {
    const struct {
        int32_t low, high; // levels of a ramp across the picture
        int32_t spreadLow, spreadHigh;
    } cases[] = {
        {40, 199, 0, 255},    // a gain of 1.6 fills the palette
        {100, 119, 109, 147}, // a few levels: twice as far apart, centred
        {0, 255, 0, 255},     // already full: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        std::vector<uint8_t> grey = Map([&](int32_t x, int32_t) {
            return uint8_t(c.low + x * (c.high - c.low + 1) / ShowWidth);
        });
        const int32_t levels = PhotoLevelsUsed(grey);
        // A few stray pixels at the ends must not hold the stretch back.
        grey[0] = 0;
        grey[1] = 255;
        PhotoStretch(grey);
        const auto [low, high] = std::minmax_element(grey.begin() + 2, grey.end());
        EXPECT_EQ(*low, c.spreadLow);
        EXPECT_EQ(*high, c.spreadHigh);
        // A stretch moves levels (the clipped ends may merge); it makes no new ones.
        grey[0] = grey[2];
        grey[1] = grey[2];
        EXPECT_LE(PhotoLevelsUsed(grey), levels);
    }
    std::vector<uint8_t> flat(Pixels, 77);
    PhotoStretch(flat);
    EXPECT_EQ(flat, std::vector<uint8_t>(Pixels, 77));
}

TEST(PhotoSteps, SmoothCalmsFineTextureAndKeepsShapes) {
    std::vector<uint8_t> texture = Checkerboard();
    PhotoSmooth(texture, ShowWidth, ShowHeight);
    EXPECT_LT(PhotoBusyShare(texture, ShowWidth, ShowHeight), 0.01);

    // A hard edge between two flat halves: the halves stay as they were two pixels away.
    std::vector<uint8_t> edge = Map([](int32_t x, int32_t) { return uint8_t(x < 320 ? 40 : 200); });
    PhotoSmooth(edge, ShowWidth, ShowHeight);
    for (int32_t y : {0, 240, ShowHeight - 1}) {
        const uint8_t* row = edge.data() + size_t(y) * ShowWidth;
        EXPECT_EQ(row[0], 40);
        EXPECT_EQ(row[317], 40);
        EXPECT_EQ(row[322], 200);
        EXPECT_EQ(row[ShowWidth - 1], 200);
        EXPECT_GT(row[320], row[319]); // the edge is softened, not removed
    }
}

// Smoothing where the picture's size needs it: none on a large screen, where fine detail stays
// sharp, one pass after the stretch on a middling one, one before and one after on a small one.
TEST(PhotoSteps, SmoothingFollowsThePicturesSize) {
    const struct {
        int32_t width, height;
        int passesBefore, passesAfter;
    } cases[] = {{1920, 1080, 0, 0}, {1600, 938, 0, 0}, {1280, 720, 0, 1}, {640, 480, 1, 1}};
    std::vector<uint8_t> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<uint8_t> grey(size_t(c.width) * size_t(c.height));
        for (size_t i = 0; i < grey.size(); ++i)
            grey[i] = uint8_t(100 + (i * 7919 % 31)); // a fine texture of few levels
        expected = grey;
        for (int i = 0; i < c.passesBefore; ++i)
            PhotoSmooth(expected, c.width, c.height);
        PhotoStretch(expected);
        for (int i = 0; i < c.passesAfter; ++i)
            PhotoSmooth(expected, c.width, c.height);
        PhotoRunSteps(PhotoSteps::All(), grey, c.width, c.height);
        EXPECT_TRUE(grey == expected);
    }
}

TEST(PhotoSteps, TheSamePictureAtThreeSizesIsANearDuplicate) {
    const PhotoThumbnail large = ThumbnailOf(Waves(1920, 1200, 4));
    const PhotoThumbnail medium = ThumbnailOf(Waves(1280, 800, 4));
    const PhotoThumbnail small = ThumbnailOf(Waves(800, 500, 4));
    EXPECT_TRUE(PhotoNearDuplicate(large, medium));
    EXPECT_TRUE(PhotoNearDuplicate(large, small));
    EXPECT_TRUE(PhotoNearDuplicate(medium, small));
    for (int other : {5, 6, 7})
        EXPECT_FALSE(PhotoNearDuplicate(large, ThumbnailOf(Waves(800, 500, other)))) << other;
}
