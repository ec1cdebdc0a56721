// Colour reduction: fixed tables, palette build, nearest entry and the three mappings.
#include "framework/image/PalOpt.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

using Picture = QownedImage;

void Make24(Picture& p, int w, int h, const std::vector<Rgb>& pixels, int bits = 24) {
    ImgAlloc(p.img, w, h, bits);
    const int step = p.img.bytesPerPixel;
    for (int i = 0; i < w * h; ++i) {
        const Rgb& c = pixels[i % pixels.size()];
        uint8_t* px = p.img.data + i * step;
        px[0] = static_cast<uint8_t>(c.b);
        px[1] = static_cast<uint8_t>(c.g);
        px[2] = static_cast<uint8_t>(c.r);
        if (step == 4) px[3] = 0;
    }
}

Rgb Entry(const Qpalette& pal, int i) {
    return {pal[i][2], pal[i][1], pal[i][0]};
}
Rgb Pixel(const Qimage& img, int x, int y) {
    const uint8_t* p = img.data + (y * img.width + x) * img.bytesPerPixel;
    return {p[2], p[1], p[0]};
}
bool operator==(const Rgb& a, const Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The colour a 24-bit pixel's cell stands for when every occupied cell has its own entry.
Rgb CellColour(const Rgb& c) {
    return {(c.r >> 2) * 4, (c.g >> 2) * 4, (c.b >> 2) * 4};
}

// The work area is about 1 MB: keep it on the heap.
std::unique_ptr<QreduceWork> NewWork() {
    auto work = std::make_unique<QreduceWork>();
    ReduceClear(*work);
    return work;
}

int Distance(const Rgb& a, const Rgb& b) {
    return (a.r - b.r) * (a.r - b.r) * 900 + (a.g - b.g) * (a.g - b.g) * 3481 +
           (a.b - b.b) * (a.b - b.b) * 121;
}

// Many colours over a smooth field: far more than 256 occupied cells.
void MakeGradient(Picture& p, int w, int h, int bits = 24) {
    std::vector<Rgb> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back({x * 255 / (w - 1), y * 255 / (h - 1), (x * 7 + y * 3) % 256});
    Make24(p, w, h, px, bits);
}

} // namespace

TEST(NoiseMatrix, EachLevelExactly256TimesAndGivenRowStarts) {
    const QnoiseMatrix& m = NoiseMatrix();
    std::array<int, 256> counts{};
    for (const auto& row : m)
        for (uint8_t v : row)
            ++counts[v];
    for (int i = 0; i < 64; ++i) {
        const int level = static_cast<int>(std::lround(i * 255.0 / 63.0));
        EXPECT_EQ(counts[level], 256) << "level " << level;
        counts[level] = 0;
    }
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(counts[v], 0) << "value " << v << " is not a level";
    const uint8_t row0[16] = {0,   166, 93,  20,  69,  158, 28, 61,
                              251, 93,  162, 206, 125, 190, 36, 130};
    const uint8_t row1[16] = {121, 231, 146, 219, 190, 138, 210, 109,
                              174, 16,  113, 28,  69,  146, 251, 53};
    EXPECT_EQ(std::memcmp(m[0], row0, 16), 0);
    EXPECT_EQ(std::memcmp(m[1], row1, 16), 0);
    // A shuffle, not a ramp: neighbouring values differ most of the time.
    int same = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 1; x < 128; ++x)
            same += m[y][x] == m[y][x - 1];
    EXPECT_LT(same, 128 * 127 / 16);
}

TEST(DiffuseTable, ValuesWeakenPastNineteenAndAreOdd) {
    QdiffuseTable t1, t3, t5, t7;
    DiffuseTable(1, t1);
    DiffuseTable(3, t3);
    DiffuseTable(5, t5);
    DiffuseTable(7, t7);
    const int first7[22] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7, 7, 8, 8, 0, 0};
    for (int e = 0; e < 22; ++e)
        EXPECT_EQ(t7(e), first7[e]) << "e=" << e;
    struct Case {
        const QdiffuseTable& t;
        int e, want;
    } cases[] = {
        {t7, 19, 8}, {t7, 20, 0},  {t7, 38, 4}, {t7, 57, 2},
        {t7, 58, 0}, {t7, 256, 0}, {t1, 8, 0}, // 0.5 rounds to even
        {t3, 8, 2},                            // 1.5 rounds to even
        {t5, 8, 2},                            // 2.5 rounds to even
        {t5, 19, 6}, {t3, 27, 1},  {t5, 46, 0}, {t5, 57, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.t(c.e), c.want) << "e=" << c.e;
    for (int e = -256; e <= 256; ++e) {
        EXPECT_EQ(t7(-e), -t7(e));
        EXPECT_EQ(t1(-e), -t1(e));
    }
}

TEST(ReducePalette, FewCellsGetOneEntryEachInCellOrderDarkestFirst) {
    // Cell indices: red varies fastest, then green, then blue.
    const std::vector<Rgb> colours = {
        {200, 10, 10},   // cell 50 + 64*2 + 4096*2
        {100, 200, 50},  // cell 25 + 64*50 + 4096*12
        {9, 9, 9},       // cell 2 + 64*2 + 4096*2: nearest to black
        {255, 255, 255}, // cell 63 + 64*63 + 4096*63: white becomes 252
        {30, 0, 0},      // cell 7
    };
    Picture src, dst;
    Make24(src, 5, 1, colours);
    ImgReduce(src.img, dst.img, ReducePlain);
    // Cell order: (30,0,0), (9,9,9), (200,10,10), (100,200,50), white; then (9,9,9) swaps to 0.
    const Rgb want[5] = {{8, 8, 8}, {28, 0, 0}, {200, 8, 8}, {100, 200, 48}, {252, 252, 252}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Entry(dst.img.palette, i), want[i]) << "entry " << i;
    for (int i = 5; i < 256; ++i)
        EXPECT_EQ(Entry(dst.img.palette, i), (Rgb{255, 255, 255}));
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Entry(dst.img.palette, dst.img.data[x]), CellColour(colours[x])) << "pixel " << x;
}

TEST(ReducePalette, OneColourGivesEntryZero) {
    for (int bits : {15, 16, 24, 32}) {
        Picture src, dst;
        Make24(src, 6, 5, {{123, 45, 67}}, 24);
        if (bits != 24) ImgConvert(src.img, src.img, bits);
        ImgReduce(src.img, dst.img, ReduceDiffusion);
        ASSERT_EQ(dst.img.bitsPerPixel, 8);
        ASSERT_EQ(dst.img.width, 6);
        ASSERT_EQ(dst.img.height, 5);
        // 15 and 16 bits keep five (or six) bits per channel: the levels follow from those.
        const Rgb want = bits == 15 ? Rgb{120, 40, 64} : Rgb{120, 44, 64};
        EXPECT_EQ(Entry(dst.img.palette, 0), want) << bits;
        for (int i = 1; i < 256; ++i)
            ASSERT_EQ(Entry(dst.img.palette, i), (Rgb{255, 255, 255}));
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(dst.img.data[i], 0) << bits;
    }
}

TEST(ReducePalette, ManyCellsEndWithExactly256Boxes) {
    Picture src;
    MakeGradient(src, 64, 48);
    auto work = NewWork();
    ReduceHistogram(*work, src.img);
    const std::vector<int32_t> counted(work->cells, work->cells + ReduceCells);
    ReduceBuildPalette(*work, 256);
    EXPECT_GT(work->distinct, 256);
    EXPECT_EQ(work->boxCount, 256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_LE(work->palette[i][c], 252) << "entry " << i;
    // Entry 0 is the one nearest to black.
    for (int i = 1; i < 256; ++i)
        EXPECT_LE(Distance(Entry(work->palette, 0), {0, 0, 0}),
                  Distance(Entry(work->palette, i), {0, 0, 0}));
    // Every counted cell lies in a box and now names it.
    for (int c = 0; c < ReduceCells; ++c)
        if (counted[c] != -1) {
            ASSERT_NE(work->cells[c], -1) << "cell " << c;
        }
}

TEST(ReducePalette, AllWeightsZeroSplitsOnRedEvenIntoEmptyBoxes) {
    // Four cells of one pixel each along green, target 3: every variance is 0, so the first box
    // with a spread is split on red at rLo; its red extent is 0, so the new box runs backwards.
    auto work = NewWork();
    Picture src;
    Make24(src, 4, 1, {{0, 0, 0}, {0, 40, 0}, {0, 80, 0}, {0, 120, 0}});
    ReduceHistogram(*work, src.img);
    ReduceBuildPalette(*work, 3);
    ASSERT_EQ(work->boxCount, 3);
    const Qbox& b0 = work->boxes[0];
    EXPECT_EQ((std::array{b0.rLo, b0.rHi, b0.gLo, b0.gHi}), (std::array{0, 0, 0, 30}));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(work->boxes[i].rLo, 1) << i;
        EXPECT_EQ(work->boxes[i].rHi, 0) << i;
    }
    // Box 0's colour is its mean green (4 x 60 / 4 = 60); the empty boxes are black, and the
    // first of them (index 1) moves to 0 as the darkest.
    EXPECT_EQ(Entry(work->palette, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(Entry(work->palette, 1), (Rgb{0, 60, 0}));
    EXPECT_EQ(Entry(work->palette, 2), (Rgb{0, 0, 0}));
    for (int g : {0, 10, 20, 30})
        EXPECT_EQ(work->cells[64 * g], 1);

    // Along red instead: split at rHi - 1, then each part shrinks to its cells.
    auto red = NewWork();
    Picture reds;
    Make24(reds, 3, 1, {{0, 0, 0}, {40, 0, 0}, {80, 0, 0}});
    ReduceHistogram(*red, reds.img);
    ReduceBuildPalette(*red, 2);
    ASSERT_EQ(red->boxCount, 2);
    EXPECT_EQ(red->boxes[0].rLo, 0);
    EXPECT_EQ(red->boxes[0].rHi, 10);
    EXPECT_EQ(red->boxes[1].rLo, 20);
    EXPECT_EQ(red->boxes[1].rHi, 20);
    EXPECT_EQ(Entry(red->palette, 0), (Rgb{20, 0, 0}));
    EXPECT_EQ(Entry(red->palette, 1), (Rgb{80, 0, 0}));
}

TEST(ReducePalette, VariancesUseWeightsAndColoursUseCounts) {
    // Five pixels at green level 0, five at green level 10, one at red level 63. Weights are
    // 4, 4 and 0: the lone red pixel adds nothing to the variances, so green is split although
    // red spans more; counted with pixels, red would have won. The colour of the part holding
    // the red pixel is still the count mean: 4 x 63 x 1 / 6 = 42.
    std::vector<Rgb> px(5, Rgb{0, 0, 0});
    px.insert(px.end(), 5, Rgb{0, 40, 0});
    px.push_back({252, 0, 0});
    Picture src;
    Make24(src, 11, 1, px);
    auto work = NewWork();
    ReduceHistogram(*work, src.img);
    EXPECT_EQ(work->cells[0], 4);
    EXPECT_EQ(work->cells[63], 0);
    ReduceBuildPalette(*work, 2);
    ASSERT_EQ(work->boxCount, 2);
    const Qbox& b0 = work->boxes[0];
    const Qbox& b1 = work->boxes[1];
    EXPECT_EQ((std::array{b0.rLo, b0.rHi, b0.gLo, b0.gHi}), (std::array{0, 63, 0, 0}));
    EXPECT_EQ((std::array{b1.rLo, b1.rHi, b1.gLo, b1.gHi}), (std::array{0, 0, 10, 10}));
    EXPECT_EQ(Entry(work->palette, 0), (Rgb{42, 0, 0}));
    EXPECT_EQ(Entry(work->palette, 1), (Rgb{0, 40, 0}));
}

TEST(ReduceNearest, MatchesTheFullSearchWithTiesToTheLowestIndex) {
    std::mt19937 rng(7);
    auto work = NewWork();
    for (int round = 0; round < 20; ++round) {
        work->target = round == 0 ? 256 : 2 + static_cast<int>(rng() % 255);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                // Few distinct values, so equal distances and duplicate entries are common.
                work->palette[i][c] = static_cast<uint8_t>((rng() % 6) * 51);
        if (round == 0) std::memset(work->palette.bytes, 255, sizeof work->palette.bytes);
        QnearestIndex index;
        ReduceNearestIndex(*work, index);
        for (int q = 0; q < 500; ++q) {
            const Rgb c{static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                        static_cast<int>(rng() % 256)};
            int want = 0;
            for (int i = 1; i < work->target; ++i)
                if (Distance(c, Entry(work->palette, i)) < Distance(c, Entry(work->palette, want)))
                    want = i;
            ASSERT_EQ(ReduceNearest(index, c.r, c.g, c.b), want) << c << " round " << round;
        }
    }
}

TEST(ReduceMap, IndexedSourceMapsThroughItsPalette) {
    Picture src, dst;
    ImgAlloc(src.img, 4, 4, 8);
    std::memset(src.img.palette.bytes, 0, sizeof src.img.palette.bytes);
    const Rgb colours[3] = {{250, 0, 0}, {0, 0, 0}, {17, 99, 201}};
    for (int i = 0; i < 3; ++i) {
        src.img.palette[10 + i][0] = static_cast<uint8_t>(colours[i].b);
        src.img.palette[10 + i][1] = static_cast<uint8_t>(colours[i].g);
        src.img.palette[10 + i][2] = static_cast<uint8_t>(colours[i].r);
    }
    for (int i = 0; i < 16; ++i)
        src.img.data[i] = static_cast<uint8_t>(10 + i % 3);
    ImgReduce(src.img, dst.img, ReduceDiffusion);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Entry(dst.img.palette, dst.img.data[i]), CellColour(colours[i % 3])) << i;
    EXPECT_EQ(Entry(dst.img.palette, 0), (Rgb{0, 0, 0}));
}

TEST(ReduceMap, ColoursOnTheirEntriesMapAlikeInEveryMapping) {
    // Every colour is exactly an entry's colour: no error to dither or diffuse.
    std::vector<Rgb> px;
    for (int i = 0; i < 60; ++i)
        px.push_back({(i * 4) % 256, (i * 12) % 256, (i * 36) % 256});
    Picture plain;
    Make24(plain, 10, 6, px);
    Picture want;
    ImgReduce(plain.img, want.img, ReducePlain);
    for (int mapping : {ReduceNoise, ReduceDiffusion}) {
        Picture src, dst;
        Make24(src, 10, 6, px, 32);
        ImgReduce(src.img, dst.img, mapping);
        EXPECT_EQ(std::memcmp(dst.img.data, want.img.data, 60), 0) << mapping;
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(Entry(dst.img.palette, dst.img.data[i]), px[i]);
    }
}

TEST(ReduceMap, NarrowOrLowPicturesAreNeverDithered) {
    for (auto [w, h] : {std::pair{3, 8}, std::pair{8, 3}}) {
        Picture base;
        MakeGradient(base, w, h);
        Picture want;
        ImgReduce(base.img, want.img, ReducePlain);
        for (int mapping : {ReduceNoise, ReduceDiffusion}) {
            Picture src, dst;
            MakeGradient(src, w, h);
            ImgReduce(src.img, dst.img, mapping);
            EXPECT_EQ(std::memcmp(dst.img.data, want.img.data, w * h), 0) << w << "x" << h;
            EXPECT_EQ(std::memcmp(src.img.data, base.img.data, w * h * 3), 0) << "source changed";
        }
    }
}

TEST(ReduceMap, ErrorDiffusionAddsErrorsIntoTheSource) {
    // One colour, (r, g, b) = (2, 3, 1): its entry is black, so each pixel's error is its colour.
    Picture src, dst;
    Make24(src, 4, 4, {{2, 3, 1}});
    ImgReduce(src.img, dst.img, ReduceDiffusion);
    // (0, 0) spreads nothing (first pixel of an even row). (1, 0) sends T7 = (1, 1, 0) to its
    // right and T3 = (0, 1, 0) below-left; nothing else reaches those two pixels.
    EXPECT_EQ(Pixel(src.img, 0, 0), (Rgb{2, 3, 1}));
    EXPECT_EQ(Pixel(src.img, 1, 0), (Rgb{2, 3, 1}));
    EXPECT_EQ(Pixel(src.img, 2, 0), (Rgb{3, 4, 1}));
    EXPECT_EQ(Pixel(src.img, 0, 1), (Rgb{2, 4, 1}));
    // The same through the depth conversion (mode 1 is error diffusion).
    Picture viaConvert, out;
    Make24(viaConvert, 4, 4, {{2, 3, 1}});
    ImgConvert(viaConvert.img, out.img, 8, ImgModeDiffusion);
    EXPECT_EQ(std::memcmp(viaConvert.img.data, src.img.data, 48), 0);
    EXPECT_EQ(std::memcmp(out.img.data, dst.img.data, 16), 0);
    // A 15- or 16-bit source is diffused in a temporary 24-bit copy and stays as it was.
    for (int bits : {15, 16}) {
        Picture words, diffused, plain;
        MakeGradient(words, 40, 30);
        ImgConvert(words.img, words.img, bits);
        const std::vector<uint8_t> before(words.img.data, words.img.data + 2400);
        ImgReduce(words.img, diffused.img, ReduceDiffusion);
        EXPECT_EQ(std::memcmp(words.img.data, before.data(), 2400), 0) << bits;
        ImgReduce(words.img, plain.img, ReducePlain);
        EXPECT_NE(std::memcmp(diffused.img.data, plain.img.data, 1200), 0) << "nothing diffused";
    }
}

TEST(ReduceMap, ConversionModesChooseTheMapping) {
    const std::pair<int, int> modes[] = {{ImgModePlain, ReducePlain},
                                         {ImgModeDiffusion, ReduceDiffusion},
                                         {ImgModeNoise, ReduceNoise},
                                         {77, ReducePlain}};
    for (auto [mode, mapping] : modes) {
        Picture a, b, viaReduce, viaConvert;
        MakeGradient(a, 40, 30);
        MakeGradient(b, 40, 30);
        ImgReduce(a.img, viaReduce.img, mapping);
        ImgConvert(b.img, b.img, 8, mode); // in place
        ASSERT_EQ(b.img.bitsPerPixel, 8);
        EXPECT_EQ(std::memcmp(b.img.data, viaReduce.img.data, 1200), 0) << "mode " << mode;
        EXPECT_EQ(std::memcmp(b.img.palette.bytes, viaReduce.img.palette.bytes, 768), 0);
    }
}

TEST(ReduceMap, NoiseDitherMixesTheTwoEntriesAroundAColour) {
    // Palette of black and white only; mid grey lies between them.
    Picture bw;
    Make24(bw, 2, 1, {{0, 0, 0}, {255, 255, 255}});
    auto work = NewWork();
    ReduceHistogram(*work, bw.img);
    ReduceBuildPalette(*work, 2);
    Picture grey, dst;
    Make24(grey, 128, 128, {{128, 128, 128}});
    ReduceMap(*work, grey.img, dst.img, ReduceNoise);
    int black = 0;
    for (int i = 0; i < 128 * 128; ++i) {
        ASSERT_LE(dst.img.data[i], 1);
        black += dst.img.data[i] == 0;
    }
    // Black wins exactly where the matrix value is 130 or more: the upper 32 of its 64 levels.
    EXPECT_EQ(black, 128 * 128 / 2);
    // The empty cell of mid grey now holds its nearest entry, white (index 1).
    EXPECT_EQ(work->cells[32 + 64 * 32 + 4096 * 32], 1);
    // Plain mapping of the same grey on a 4 x 4: its cell holds white now, so every pixel is 1.
    Picture small, out;
    Make24(small, 4, 4, {{128, 128, 128}});
    ReduceMap(*work, small.img, out.img, ReducePlain);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out.img.data[i], 1);
}

TEST(ImgReduce, FailedStepGoesOnAndReleasesTheWorkArea) {
    const int32_t before = MemCount();
    Picture src, dst;
    ImgClear(src.img); // no pixels, width 0: the mapping's allocation fails
    src.img.bitsPerPixel = 24;
    EXPECT_NO_THROW(ImgReduce(src.img, dst.img, ReducePlain));
    EXPECT_EQ(MemCount(), before);
    EXPECT_EQ(GuardDepth(), 0);
}

TEST(ImgReduce, WorkAreaThatCannotBeHadIsAnEMon) {
    // Fill the tracked-memory table so the work area's allocation fails.
    std::vector<uint8_t*> blocks;
    // The allocation that finds the table full hands over a block it does not register; it is
    // kept reachable here rather than freed on a guess about how it was allocated.
    static uint8_t* unregistered = nullptr;
    for (;;) {
        uint8_t* p = nullptr;
        if (MemAlloc(p, 1) != 0) {
            unregistered = p;
            break;
        }
        blocks.push_back(p);
    }
    Picture src, dst; // both records hold no buffer, so nothing else needs a handle first
    src.img.width = src.img.height = 4;
    src.img.bitsPerPixel = 24;
    EXPECT_THROW(ImgReduce(src.img, dst.img, ReducePlain), GuardError);
    for (uint8_t*& p : blocks)
        MemFree(p);
    EXPECT_NE(unregistered, nullptr);
}
