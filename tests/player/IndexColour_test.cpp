// The palette look-up into 16- and 32-bit images: every pixel through the table at any start
// and length, and a palette step that leaves the bars of index 0 alone only while entry 0 keeps
// its value.
#include "player/IndexColour.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

template <typename Pixel, typename Run> void CheckRuns(Run run) {
    std::mt19937 random(3);
    uint32_t table[256];
    for (uint32_t& entry : table)
        entry = uint32_t(random());
    std::vector<uint8_t> from(96);
    for (uint8_t& index : from)
        index = uint8_t(random());
    // Every start within 16 bytes, so that every alignment of the streamed part and every
    // length of the plain head and tail are taken.
    for (int32_t start = 0; start < 16; ++start)
        for (int32_t count = 0; count <= 64; ++count) {
            std::vector<Pixel> to(96, Pixel(0x5A5A5A5A));
            run(from.data() + start, to.data() + start, count, table);
            ColourDone();
            for (int32_t x = 0; x < 96; ++x) {
                const bool inside = x >= start && x < start + count;
                ASSERT_EQ(to[size_t(x)], inside ? Pixel(table[from[size_t(x)]]) : Pixel(0x5A5A5A5A))
                    << "start " << start << " count " << count << " at " << x;
            }
        }
}

TEST(IndexColour, RunsLookUpEveryPixelAtEveryAlignment) {
    for (const bool stream : {false, true})
        CheckRuns<uint32_t>(
            [&](const uint8_t* from, uint32_t* to, int32_t count, const uint32_t* table) {
                ColourRun32(from, to, count, table, stream);
            });
    CheckRuns<uint16_t>(ColourRun16);
}

TEST(IndexColour, APaletteStepColoursWhatItChangesAndSaysWhere) {
    constexpr int32_t W = 12, H = 6;
    std::vector<uint8_t> index(W * H, 0);
    for (int32_t y = 2; y < 4; ++y)
        for (int32_t x = 3; x < 9; ++x)
            index[size_t(y * W + x)] = 7;
    std::vector<uint32_t> pixels(W * H, 0);
    const QcolourImage image{reinterpret_cast<uint8_t*>(pixels.data()), W * 4, 4};
    uint32_t table[256] = {};
    IndexColour colour;
    colour.Reset(W, H);
    table[7] = 70;
    EXPECT_TRUE(colour.SetTable(table));
    QcolourRect rect = colour.Rows(index.data(), image, 0, H);
    EXPECT_EQ(rect.Left + rect.Width + rect.Top + rect.Height, W + H);
    EXPECT_EQ(pixels[2 * W + 3], 70u);
    EXPECT_FALSE(colour.SetTable(table)) << "the same table needs no colouring";
    table[7] = 71;
    ASSERT_TRUE(colour.SetTable(table));
    // The first step after the screen was attached colours everything; later ones only the
    // picture, as long as entry 0 stays.
    colour.Palette(index.data(), image);
    table[7] = 72;
    ASSERT_TRUE(colour.SetTable(table));
    pixels[0] = 99; // a bar pixel: not touched unless entry 0 changes
    rect = colour.Palette(index.data(), image);
    EXPECT_EQ(rect.Left, 3);
    EXPECT_EQ(rect.Top, 2);
    EXPECT_EQ(rect.Width, 6);
    EXPECT_EQ(rect.Height, 2);
    EXPECT_EQ(pixels[3 * W + 8], 72u);
    EXPECT_EQ(pixels[0], 99u);
    table[0] = 5;
    ASSERT_TRUE(colour.SetTable(table));
    rect = colour.Palette(index.data(), image);
    EXPECT_EQ(rect.Width * rect.Height, W * H);
    EXPECT_EQ(pixels[0], 5u);
    // A screen of index 0 only: nothing to colour while entry 0 stays.
    std::vector<uint8_t> black(W * H, 0);
    colour.Rows(black.data(), image, 0, H);
    table[7] = 73;
    ASSERT_TRUE(colour.SetTable(table));
    EXPECT_EQ(colour.Palette(black.data(), image).Height, 0);
}

} // namespace
