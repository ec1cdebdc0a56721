// Pictures of another size than the screen's, fitted into it.
#include "player/ShowScale.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(ShowScale, FitsWithAspectKeptAndCentres) {
    struct Case {
        int32_t outW, outH, left, top, width, height;
    };
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480},       // the show's own size
        {1920, 1080, 240, 0, 1440, 1080}, // wide screen: bars left and right
        {725, 407, 91, 0, 543, 407},      // xscreensaver's preview pane
        {3840, 2160, 480, 0, 2880, 2160}, // 4K
        {1280, 1024, 0, 32, 1280, 960},   // 5:4: bars above and below
        {1, 1, 0, 0, 1, 1},               // degenerate, still a picture
        {100, 2000, 0, 962, 100, 75},
    };
    for (const Case& c : cases) {
        Qscale scale;
        ScaleSetup(scale, 640, 480, c.outW, c.outH);
        EXPECT_EQ(scale.Left, c.left) << c.outW << "x" << c.outH;
        EXPECT_EQ(scale.Top, c.top) << c.outW << "x" << c.outH;
        EXPECT_EQ(scale.Width, c.width) << c.outW << "x" << c.outH;
        EXPECT_EQ(scale.Height, c.height) << c.outW << "x" << c.outH;
    }
}

// The whole output, line by line, as the sequencer's reveal asks for it.
void ScaleFill(Qscale& scale, const uint8_t* source, int32_t sourcePitch, uint8_t* out,
               int32_t outPitch) {
    for (int32_t y = 0; y < scale.OutHeight; ++y)
        ScaleLine(scale, source, sourcePitch, y, out + size_t(y) * size_t(outPitch));
}

std::vector<uint8_t> RandomScreen(std::mt19937& random, int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (uint8_t& p : pixels)
        p = uint8_t(random());
    return pixels;
}

TEST(ShowScale, SameSizeIsAnExactCopy) {
    std::mt19937 random(7);
    const std::vector<uint8_t> source = RandomScreen(random, 64, 48);
    Qscale scale;
    ScaleSetup(scale, 64, 48, 64, 48);
    std::vector<uint8_t> out(64 * 48, 99);
    ScaleFill(scale, source.data(), 64, out.data(), 64);
    EXPECT_EQ(out, source);
}

TEST(ShowScale, EnlargingInterpolatesBetweenNeighbours) {
    // A 4 x 1 ramp doubled: every output value lies between its two nearest sources, and
    // a flat area stays exactly flat.
    const uint8_t source[] = {0, 100, 100, 200};
    Qscale scale;
    ScaleSetup(scale, 4, 1, 8, 2);
    std::vector<uint8_t> out(8 * 2, 0);
    ScaleFill(scale, source, 4, out.data(), 8);
    const uint8_t expected[] = {0, 25, 75, 100, 100, 125, 175, 200};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(out[size_t(y * 8 + x)], expected[x]) << x << "," << y;
}

// A mix rounds to the nearest index, along both axes: between neighbours 10 and 11 the half of
// the outputs nearer 11 take 11 (truncation would give 11 only to the last quarter).
TEST(ShowScale, MixesRoundToTheNearestIndex) {
    const uint8_t pair[] = {10, 11};
    struct Case {
        int32_t sourceW, sourceH, outW, outH, step; // step: between outputs along the axis
    };
    for (const Case& c : {Case{2, 1, 16, 8, 1}, Case{1, 2, 8, 16, 8}}) {
        Qscale scale;
        ScaleSetup(scale, c.sourceW, c.sourceH, c.outW, c.outH);
        std::vector<uint8_t> out(size_t(c.outW * c.outH), 0);
        ScaleFill(scale, pair, c.sourceW, out.data(), c.outW);
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(out[size_t(i * c.step)], i < 8 ? 10 : 11)
                << c.outW << "x" << c.outH << " at " << i;
    }
}

TEST(ShowScale, BarsAreIndexZero) {
    std::vector<uint8_t> source(16 * 12, 200);
    Qscale scale;
    ScaleSetup(scale, 16, 12, 40, 12);
    std::vector<uint8_t> out(40 * 12, 77);
    ScaleFill(scale, source.data(), 16, out.data(), 40);
    for (int32_t x = 0; x < 40; ++x)
        EXPECT_EQ(out[size_t(5 * 40 + x)],
                  x >= scale.Left && x < scale.Left + scale.Width ? 200 : 0)
            << x;
}

// Portrait screens get bars above and below, on every line outside the picture area.
TEST(ShowScale, PortraitBarsAreWholeLines) {
    std::vector<uint8_t> source(64 * 48, 9);
    Qscale scale;
    ScaleSetup(scale, 64, 48, 108, 192);
    EXPECT_EQ(scale.Top, 55);
    EXPECT_EQ(scale.Height, 81);
    std::vector<uint8_t> out(108 * 192, 77);
    ScaleFill(scale, source.data(), 64, out.data(), 108);
    for (int32_t y : {0, 54, 136, 191})
        for (int32_t x = 0; x < 108; ++x)
            ASSERT_EQ(out[size_t(y * 108 + x)], 0) << x << "," << y;
    for (int32_t y : {55, 100, 135})
        for (int32_t x = 0; x < 108; ++x)
            ASSERT_EQ(out[size_t(y * 108 + x)], 9) << x << "," << y;
}

} // namespace
