// The presentation of the index screen on outputs of any size.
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

// Changing source rows and redrawing only the rows ScaleRowsFor names gives the same output as
// redrawing everything, and every named row really depends on the change.
TEST(ShowScale, OnlyTheRowsThatDependOnAChangedBandAreRedrawn) {
    std::mt19937 random(11);
    struct Size {
        int32_t w, h;
    };
    for (const Size out : {Size{64, 48}, Size{150, 97}, Size{31, 20}, Size{200, 190}}) {
        std::vector<uint8_t> source = RandomScreen(random, 64, 48);
        Qscale scale;
        ScaleSetup(scale, 64, 48, out.w, out.h);
        std::vector<uint8_t> shown(size_t(out.w) * size_t(out.h));
        ScaleFill(scale, source.data(), 64, shown.data(), out.w);
        for (int trial = 0; trial < 40; ++trial) {
            const int32_t top = int32_t(random() % 48);
            const int32_t rows = 1 + int32_t(random() % uint32_t(48 - top));
            for (int32_t y = top; y < top + rows; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    source[size_t(y * 64 + x)] = uint8_t(random());
            int32_t outTop = 0, outRows = 0;
            ScaleRowsFor(scale, top, rows, outTop, outRows);
            ScaleRows(scale, source.data(), 64, shown.data(), out.w, outTop, outRows);
            std::vector<uint8_t> full(shown.size());
            ScaleFill(scale, source.data(), 64, full.data(), out.w);
            ASSERT_EQ(shown, full) << out.w << "x" << out.h << " band " << top << "+" << rows;
            for (int32_t r = outTop; r < outTop + outRows; ++r) {
                const int32_t from = scale.RowFrom[size_t(r)];
                const bool reads =
                    (from >= top && from < top + rows) ||
                    (scale.RowWeight[size_t(r)] != 0 && from + 1 >= top && from + 1 < top + rows);
                EXPECT_TRUE(reads) << "row " << r << " redrawn without need";
            }
        }
    }
}

} // namespace
