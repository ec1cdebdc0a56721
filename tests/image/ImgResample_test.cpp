/*
 * Checks the plain resize, which picks existing pixels, and the smooth resize, which averages
 * them, against slower models that never work in place. The plain model computes the source column
 * and row of each destination pixel with fixed-point steps. The smooth model splits a picture into
 * channels and lines, runs enlarging or reducing passes over each line, and reassembles the bytes.
 * Random sizes give broad coverage, while hand-worked cases pin down rounding, palettes, in-place
 * use and failures. The models repeat the exact integer arithmetic, so a change of rounding or
 * pass order in the resizers must be made here too.
 */
#include "tests/image/ImageTestKit.h"

#include <cstring>
#include <random>

using ImgResizeTest = ImageTest;
using ImgSmoothResizeTest = ImageTest;

namespace {

// One source pixel in fixed point. A step is the source extent times this, divided by the
// destination extent and truncated: 6 pixels to 4 gives 105000, or one and a half pixels.
constexpr int64_t Unit = 70000;

// The source column each destination column shows. Enlarging: floor(i x step / 70000).
// Reducing: the smallest column at or past i x step / 70000, except that a sum landing exactly
// one column past the previous pick skips one more.
std::vector<int32_t> ColumnsFor(int32_t srcWidth, int32_t dstWidth) {
    const int64_t step = int64_t{srcWidth} * Unit / dstWidth;
    std::vector<int32_t> picks(static_cast<size_t>(dstWidth));
    for (int32_t i = 0; i < dstWidth; ++i) {
        const int64_t sum = i * step;
        if (step <= Unit) {
            picks[static_cast<size_t>(i)] = static_cast<int32_t>(sum / Unit);
        } else if (i == 0) {
            picks[0] = 0;
        } else {
            // Each pick depends on the one before. For 6 to 4, the step is 105000: column 1 has
            // sum 105000 and picks 2. Column 2 has sum 210000, exactly (2 + 1) * 70000, so it
            // skips to 4. Column 3 has sum 315000, short of 350000, and takes the next column, 5.
            const int64_t previous = picks[static_cast<size_t>(i) - 1];
            const int64_t ceiling = (sum + Unit - 1) / Unit;
            picks[static_cast<size_t>(i)] = static_cast<int32_t>(
                sum >= (previous + 1) * Unit ? std::max(previous + 2, ceiling) : previous + 1);
        }
    }
    return picks;
}

// Reducing: ceil(j x step / 70000); enlarging or keeping: floor(j x step / 70000).
int32_t RowFor(int32_t srcHeight, int32_t dstHeight, int32_t j) {
    // Rows follow a simpler rule than columns. Six rows reduced to four give 0, 2, 3, 5: the sum
    // 210000 stays at row 3, where the column rule would move on to 4.
    const int64_t step = int64_t{srcHeight} * Unit / dstHeight;
    const int64_t sum = j * step;
    return static_cast<int32_t>(step > Unit ? (sum + Unit - 1) / Unit : sum / Unit);
}

// The source must still hold its original pixels, so in-place tests pass a saved copy. A failed
// assertion leaves this helper but not the calling test.
void ExpectResized(TestPicture& src, TestPicture& dst, const char* what) {
    const std::vector<int32_t> columns = ColumnsFor(src.img.width, dst.img.width);
    for (int32_t y = 0; y < dst.img.height; ++y) {
        const int32_t row = RowFor(src.img.height, dst.img.height, y);
        for (int32_t x = 0; x < dst.img.width; ++x) {
            ASSERT_EQ(dst.Get(x, y), src.Get(columns[static_cast<size_t>(x)], row))
                << what << " " << src.img.width << "x" << src.img.height << " -> " << dst.img.width
                << "x" << dst.img.height << " at " << x << "," << y;
        }
    }
}

} // namespace

TEST_F(ImgResizeTest, PicksTheRowAndColumnOfTheFormula) {
    // A fixed seed repeats the same sequence of sizes, so a failing round can be run again.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int32_t> extent(1, 90);
    for (int32_t round = 0; round < 300; ++round) {
        const int32_t bits = std::vector<int32_t>{8, 16, 24, 32}[static_cast<size_t>(round % 4)];
        const int32_t n = (bits + 7) / 8;
        TestPicture src(extent(random), extent(random), bits), dst;
        src.Fill([&](int32_t x, int32_t y) { return PatternPixel(x, y, n); });
        // The order in which the two extents are drawn is unspecified, which does no harm because
        // ExpectResized reads the sizes from the records.
        ImgResize(src.img, dst.img, extent(random), extent(random));
        ASSERT_EQ(dst.img.bitsPerPixel, bits);
        ExpectResized(src, dst, "into another record");
    }
}

TEST_F(ImgResizeTest, LargeExtremeRatios) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    // Two cases move the axes in opposite directions: 7 x 3 to 2999 x 1 enlarges columns while it
    // reduces rows, and 3001 x 2 to 3 x 1999 does the reverse.
    const Case cases[] = {{1024, 768, 640, 480}, {320, 240, 640, 480}, {7, 3, 2999, 1},
                          {3001, 2, 3, 1999},    {1, 1, 1, 1},         {2999, 1, 1, 5}};
    for (const Case& c : cases) {
        TestPicture src(c.sw, c.sh, 32), dst;
        src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 4); });
        ImgResize(src.img, dst.img, c.dw, c.dh);
        ExpectResized(src, dst, "extreme");
    }
}

TEST_F(ImgResizeTest, ExamplesOfTheRowChoice) {
    TestPicture six(6, 1, 8), four;
    six.Fill([](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    ImgResize(six.img, four.img, 4, 1);
    EXPECT_EQ(four.Bytes(), (std::vector<uint8_t>{0, 2, 4, 5}));
    ImgResize(six.img, four.img, 2, 1);
    TestPicture three(3, 1, 8), two;
    three.Fill([](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    ImgResize(three.img, two.img, 2, 1);
    EXPECT_EQ(two.Bytes(), (std::vector<uint8_t>{0, 2}));
    TestPicture rows(1, 2, 8), tall;
    rows.Fill([](int32_t, int32_t y) { return static_cast<uint32_t>(10 + y); });
    // The step is 35000, so the rows fall at 0, 0.5, 1 and 1.5 and round down to 0, 0, 1, 1.
    ImgResize(rows.img, tall.img, 1, 4);
    EXPECT_EQ(tall.Bytes(), (std::vector<uint8_t>{10, 10, 11, 11}));
}

TEST_F(ImgResizeTest, DoublingRepeatsEveryPixelAndRow) {
    TestPicture src(320, 240, 24), dst;
    src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 3); });
    ImgResize(src.img, dst.img, 640, 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(dst.Get(x, y), src.Get(x / 2, y / 2));
}

TEST_F(ImgResizeTest, SameSizeIsACopyAndEightBitsKeepThePalette) {
    TestPicture src(13, 7, 8), dst;
    src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 1); });
    for (int32_t i = 0; i < 256; ++i)
        src.img.palette[i][1] = static_cast<uint8_t>(255 - i);
    // Equal sizes give a step of exactly 70000, so each column and row picks itself.
    ImgResize(src.img, dst.img, 13, 7);
    EXPECT_EQ(dst.Bytes(), src.Bytes());
    EXPECT_EQ(0, std::memcmp(&dst.img.palette, &src.img.palette, sizeof(Qpalette)));
}

TEST_F(ImgResizeTest, InPlaceReplacesTheBuffer) {
    TestPicture src(50, 40, 16), keep;
    src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 2); });
    ImgCopy(src.img, keep.img);
    const int32_t before = MemCount();
    ImgResize(src.img, src.img, 33, 77);
    // An unchanged count means the old buffer was released when the new one took its place.
    EXPECT_EQ(MemCount(), before);
    EXPECT_EQ(src.img.width, 33);
    EXPECT_EQ(src.img.height, 77);
    EXPECT_EQ(src.img.size, 33 * 77 * 2);
    ExpectResized(keep, src, "in place");
}

TEST_F(ImgResizeTest, FailureLeavesThePictureAsItWas) {
    const int32_t sizes[][2] = {{0, 480}, {640, 0}, {30001, 10}, {-1, 3}};
    for (const auto& size : sizes) {
        TestPicture p(8, 6, 24);
        p.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 3); });
        const std::vector<uint8_t> before = p.Bytes();
        uint8_t* const data = p.img.data;
        ExpectEMon([&] { ImgResize(p.img, p.img, size[0], size[1]); }, "Invalid memory request.");
        EXPECT_EQ(GuardLastArea(), AreaMemory);
        EXPECT_EQ(p.img.data, data);
        EXPECT_EQ(p.img.width, 8);
        EXPECT_EQ(p.img.height, 6);
        EXPECT_EQ(p.Bytes(), before);
    }
}

namespace {

// Halves are dropped: the mean of 1 and 2 is 1. The smooth model depends on this at every stage.
uint8_t Mean(int32_t a, int32_t b) {
    return static_cast<uint8_t>((a + b) >> 1);
}

// A straightforward model of the smooth resampler, one line of samples at a time and never in
// place, to check the in-buffer passes of the real one.
using Line = std::vector<int32_t>;

Line Doubled(const Line& in) {
    Line out;
    for (size_t k = 0; k < in.size(); ++k) {
        out.push_back(in[k]);
        // The last sample has no successor and is averaged with itself: 10, 20 becomes 10, 15, 20,
        // 20.
        out.push_back(Mean(in[k], in[k + 1 < in.size() ? k + 1 : k]));
    }
    return out;
}

// Upward doubling produces the mirror image of the downward one: the first sample repeated and
// each mean placed before its later sample.
Line DoubledUpward(const Line& in) {
    // With the same input 10, 20 the result is 10, 10, 15, 20, so the repeated sample now sits at
    // the start.
    Line reversed(in.rbegin(), in.rend());
    Line out = Doubled(reversed);
    return Line(out.rbegin(), out.rend());
}

// Inserts a mean after a sample wherever the step falls short of the next one.
Line FinalPass(const Line& in, int32_t outLength, int64_t step) {
    Line out;
    int64_t sum = 0, position = 0;
    size_t k = 0;
    // Three samples 10, 20, 30 stretched to four use a step of 52500. After the 10, the sum 52500
    // is behind 70000, so the mean 15 goes in and the sum becomes 105000. After the 20, 157500 is
    // ahead of 140000 and nothing is inserted, giving 10, 15, 20, 30. At most one mean follows a
    // sample, so the output must be shorter than twice the input; the doublings beforehand see to
    // that.
    for (;;) {
        out.push_back(in[k]);
        if (static_cast<int32_t>(out.size()) == outLength) return out;
        const size_t next = k + 1 < in.size() ? k + 1 : k;
        position += Unit;
        sum += step;
        if (sum < position) {
            sum += step;
            out.push_back(Mean(in[k], in[next]));
            if (static_cast<int32_t>(out.size()) == outLength) return out;
        }
        k = next;
    }
}

Line HorizontalEnlarge(Line in, int32_t outLength) {
    int32_t factor = outLength / static_cast<int32_t>(in.size());
    int64_t step = int64_t{static_cast<int32_t>(in.size())} * Unit / outLength;
    if (factor > 1) {
        while (factor > 1) {
            in = Doubled(in);
            // Halving rounds down, so a factor of 3 doubles once and 5 doubles twice. The line
            // then reaches more than half the wanted length without passing it.
            factor >>= 1;
        }
        step = Unit * static_cast<int64_t>(in.size()) / outLength;
        // True only when the doublings hit the length exactly, which happens when the ratio is a
        // power of two.
        if (step >= Unit) return in;
    }
    return FinalPass(in, outLength, step);
}

Line VerticalEnlarge(Line block, int32_t height) {
    int32_t factor = height / static_cast<int32_t>(block.size());
    bool upward = true;
    while (factor > 1) {
        // Successive doublings alternate direction, starting upward. The direction is visible in
        // the result because it decides which end receives the repeated row.
        block = upward ? DoubledUpward(block) : Doubled(block);
        upward = !upward;
        factor >>= 1;
    }
    const int64_t step = static_cast<int64_t>(block.size()) * Unit / height;
    if (step >= Unit) return block;
    // The last pass continues the alternation: downward after an odd number of doublings, upward
    // after none or an even number. The upward form is had by reversing the line before and after
    // the downward pass.
    if (!upward) return FinalPass(block, height, step);
    Line reversed(block.rbegin(), block.rend());
    Line out = FinalPass(reversed, height, step);
    return Line(out.rbegin(), out.rend());
}

Line BoxReduce(const Line& in, int32_t outLength) {
    const int64_t step = static_cast<int64_t>(in.size()) * Unit / outLength;
    Line out;
    int64_t sum = 0, position = 0;
    size_t k = 0;
    while (static_cast<int32_t>(out.size()) < outLength) {
        int32_t d = in[k++], e = 1;
        sum += step;
        position += Unit;
        // A sum that equals the position still takes another sample. For 6 to 4 the step is
        // 105000, and the outputs average samples 0 and 1, then 2 and 3, then take 4 and 5 alone.
        // Division truncates.
        if (sum >= position) {
            while (k < in.size()) {
                d += in[k++];
                ++e;
                position += Unit;
                if (position >= sum) break;
            }
        }
        out.push_back(d / e);
    }
    return out;
}

// Rows are averaged over the source rows each output row's step covers.
Line VerticalReduce(const Line& in, int32_t outLength) {
    const int64_t step = static_cast<int64_t>(in.size()) * Unit / outLength;
    Line out;
    int64_t sum = 0, consumed = 0;
    size_t r = 0;
    while (static_cast<int32_t>(out.size()) < outLength) {
        int32_t d = in[r], e = 1;
        sum += step;
        consumed += Unit;
        // Here a tie takes no further row, unlike the horizontal pass. Six rows to four average
        // rows 0 and 1, take 2 alone, average 3 and 4, and take 5 alone. Using one comparison for
        // both directions would break the match.
        if (sum > consumed) {
            do {
                // Past the bottom the position keeps advancing so the loop can end, but the last
                // row is not counted twice.
                if (r + 1 < in.size()) {
                    d += in[++r];
                    ++e;
                }
                consumed += Unit;
            } while (consumed < sum);
        }
        out.push_back(d / e);
        ++r;
    }
    return out;
}

Line Horizontal(const Line& in, int32_t width) {
    // Equal widths take the enlarging path, where the step is exactly one pixel, no mean is
    // inserted and the line comes out unchanged.
    return width < static_cast<int32_t>(in.size()) ? BoxReduce(in, width)
                                                   : HorizontalEnlarge(in, width);
}

// The model applied to a whole picture of b-byte pixels, channel by channel.
std::vector<uint8_t> ModelSmoothResize(const std::vector<uint8_t>& pixels, int32_t w, int32_t h,
                                       int32_t b, int32_t width, int32_t height) {
    auto at = [](std::vector<Line>& grid, int32_t x, int32_t y) -> int32_t& {
        return grid[static_cast<size_t>(y)][static_cast<size_t>(x)];
    };
    std::vector<uint8_t> result(static_cast<size_t>(width) * height * b);
    for (int32_t c = 0; c < b; ++c) {
        std::vector<Line> grid(static_cast<size_t>(h), Line(static_cast<size_t>(w)));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                at(grid, x, y) = pixels[(static_cast<size_t>(y) * w + x) * b + c];
        // Builds a new grid from columns gathered out of the current one, then replaces it. The
        // cols argument must be the grid's width at that moment: w before the horizontal pass,
        // width after it.
        auto vertical = [&](int32_t cols, int32_t rowsOut, bool reduce) {
            std::vector<Line> next(static_cast<size_t>(rowsOut), Line(static_cast<size_t>(cols)));
            for (int32_t x = 0; x < cols; ++x) {
                Line column;
                for (const Line& row : grid)
                    column.push_back(row[static_cast<size_t>(x)]);
                column =
                    reduce ? VerticalReduce(column, rowsOut) : VerticalEnlarge(column, rowsOut);
                for (int32_t y = 0; y < rowsOut; ++y)
                    at(next, x, y) = column[static_cast<size_t>(y)];
            }
            grid = next;
        };
        // A height reduction runs before the horizontal pass and an enlargement after it. The
        // order is part of the expected result, since every pass rounds down and swapping them can
        // change the bytes.
        if (height < h) vertical(w, height, true);
        for (Line& row : grid)
            row = Horizontal(row, width);
        if (height >= h) vertical(width, height, false);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                result[(static_cast<size_t>(y) * width + x) * b + c] =
                    static_cast<uint8_t>(at(grid, x, y));
    }
    return result;
}

} // namespace

TEST_F(ImgSmoothResizeTest, DoublingInterleavesMeans) {
    const int32_t w = 5, h = 4;
    TestPicture src(w, h, 24), dst;
    src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 3); });
    ImgSmoothResize(src.img, dst.img, 2 * w, 2 * h);
    ASSERT_EQ(dst.img.width, 2 * w);
    ASSERT_EQ(dst.img.height, 2 * h);
    // Rows: 0, 0, mean(0, 1), 1, ..., mean(h - 2, h - 1), h - 1.
    // Columns: 0, mean(0, 1), 1, ..., n - 1, n - 1.
    auto rowOf = [&](int32_t y, int32_t x, int32_t c) -> int32_t {
        auto sample = [&](int32_t sx, int32_t sy) { return src.At(sx, sy)[c]; };
        auto column = [&](int32_t sy) -> int32_t {
            if (x % 2 == 0) return sample(x / 2, sy);
            const int32_t left = x / 2, right = std::min(left + 1, w - 1);
            return Mean(sample(left, sy), sample(right, sy));
        };
        if (y == 0) return column(0);
        if (y % 2 == 1) return column(y / 2);
        // Rows are averaged after the columns, so rounding happens twice. Samples 1, 2 above 2, 3
        // give means 1 and 2 and then 1, although the average of all four is 2.
        return Mean(column(y / 2 - 1), column(y / 2));
    };
    for (int32_t y = 0; y < 2 * h; ++y)
        for (int32_t x = 0; x < 2 * w; ++x)
            for (int32_t c = 0; c < 3; ++c)
                ASSERT_EQ(dst.At(x, y)[c], rowOf(y, x, c)) << x << "," << y << " channel " << c;
}

TEST_F(ImgSmoothResizeTest, MatchesTheLineModel) {
    std::mt19937 random(151226);
    std::uniform_int_distribution<int32_t> extent(1, 24);
    for (int32_t round = 0; round < 150; ++round) {
        // Eight-bit sources are left out because the smooth resize first raises them to 24 bits,
        // which has its own test.
        const int32_t bits = round % 3 == 0 ? 32 : 24;
        const int32_t b = bits / 8;
        const int32_t w = extent(random), h = extent(random);
        // Enlargements up to about six times, reductions down to one pixel.
        const int32_t width = std::uniform_int_distribution<int32_t>(1, 6 * w + 3)(random);
        // For a height of 1 the range reaches 9, enough for three doublings to 8 rows followed by
        // a final pass.
        const int32_t height = std::uniform_int_distribution<int32_t>(1, 6 * h + 3)(random);
        TestPicture src(w, h, bits), dst;
        src.Fill([&](int32_t x, int32_t y) { return PatternPixel(x, y, b); });
        ImgSmoothResize(src.img, dst.img, width, height);
        ASSERT_EQ(dst.img.bitsPerPixel, bits);
        ASSERT_EQ(dst.img.width, width);
        ASSERT_EQ(dst.img.height, height);
        ASSERT_EQ(dst.Bytes(), ModelSmoothResize(src.Bytes(), w, h, b, width, height))
            << w << "x" << h << " -> " << width << "x" << height << " at " << bits;
    }
}

TEST_F(ImgSmoothResizeTest, PreviewReductionAveragesBothWays) {
    TestPicture src(160, 120, 24), dst;
    src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 3); });
    ImgSmoothResize(src.img, dst.img, 152, 112);
    EXPECT_EQ(dst.img.bitsPerPixel, 24);
    EXPECT_EQ(dst.img.width, 152);
    EXPECT_EQ(dst.img.height, 112);
    EXPECT_EQ(dst.Bytes(), ModelSmoothResize(src.Bytes(), 160, 120, 3, 152, 112));
    // A step of 73684 per output column: column 0 averages source columns 0 and 1, the sum then
    // stays below the next position and column 1 is source column 2 alone.
    TestPicture flat(160, 120, 24), out;
    // Column 1 holds 10 and column 2 holds 20 in a black picture, so the expected values are (0 +
    // 10) / 2 = 5 and 20 by itself. The height does not change, so any row would serve.
    flat.Fill([](int32_t x, int32_t) { return x == 1 ? 0x0A0A0Au : x == 2 ? 0x141414u : 0u; });
    ImgSmoothResize(flat.img, out.img, 152, 120);
    EXPECT_EQ(out.At(0, 50)[0], 5);
    EXPECT_EQ(out.At(1, 50)[0], 20);
}

TEST_F(ImgSmoothResizeTest, EightBitSourceGivesTwentyFourBits) {
    TestPicture p(4, 3, 8);
    p.Fill([](int32_t x, int32_t y) { return static_cast<uint32_t>(x + 4 * y); });
    for (int32_t i = 0; i < 256; ++i) {
        // Only entries 0 to 11 are used by the twelve pixels, and 11 * 20 = 220 still fits in a
        // byte.
        p.img.palette[i][0] = static_cast<uint8_t>(i * 20);
        p.img.palette[i][1] = 0;
        p.img.palette[i][2] = 200;
    }
    TestPicture colour;
    // The model takes 24-bit pixels, so the colours are expanded beforehand; the in-place resize
    // then overwrites the original. The count is read after this, with the extra buffer included.
    ImgConvert(p.img, colour.img, 24);
    const int32_t before = MemCount();
    ImgSmoothResize(p.img, p.img, 9, 5);
    EXPECT_EQ(MemCount(), before);
    EXPECT_EQ(p.img.bitsPerPixel, 24);
    EXPECT_EQ(p.img.bytesPerPixel, 3);
    EXPECT_EQ(p.img.width, 9);
    EXPECT_EQ(p.Bytes(), ModelSmoothResize(colour.Bytes(), 4, 3, 3, 9, 5));
}

TEST_F(ImgSmoothResizeTest, InPlaceAndFailure) {
    TestPicture p(30, 20, 32), keep;
    p.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 4); });
    ImgCopy(p.img, keep.img);
    // Enlarges one axis while reducing the other: rows are averaged from 20 to 13 first, then each
    // line is doubled from 30 to 60 and stretched to 71.
    ImgSmoothResize(p.img, p.img, 71, 13);
    EXPECT_EQ(p.img.width, 71);
    EXPECT_EQ(p.Bytes(), ModelSmoothResize(keep.Bytes(), 30, 20, 4, 71, 13));
    const std::vector<uint8_t> before = p.Bytes();
    ExpectEMon([&] { ImgSmoothResize(p.img, p.img, 10, 0); }, "Invalid memory request.");
    EXPECT_EQ(p.img.width, 71);
    EXPECT_EQ(p.img.height, 13);
    EXPECT_EQ(p.Bytes(), before);
}

// Reductions of the height by 256 times or more still average every covered row.
TEST_F(ImgSmoothResizeTest, VeryLargeHeightReductionAverages) {
    TestPicture p(2, 1200, 24), dst;
    // Each output row covers 600 source rows. The white half adds up to 600 * 255 = 153000, more
    // than 16 bits can hold, so neither the sum nor the row count may be kept in a narrow type.
    p.Fill([](int32_t, int32_t y) { return y < 600 ? 0xFFFFFFu : 0x020202u; });
    ImgSmoothResize(p.img, dst.img, 2, 2);
    for (int32_t x = 0; x < 2; ++x) {
        EXPECT_EQ(dst.At(x, 0)[0], 255);
        EXPECT_EQ(dst.At(x, 1)[2], 2);
    }
    TestPicture q(1, 3000, 24), one;
    q.Fill([](int32_t, int32_t y) { return y % 2 == 0 ? 0xC8C8C8u : 0x646464u; });
    ImgSmoothResize(q.img, one.img, 1, 1);
    // 1500 rows of 200 and 1500 of 100 add up to 450000, and dividing by 3000 gives 150. Skipping
    // some of the rows could upset this balance.
    EXPECT_EQ(one.At(0, 0)[1], 150);
}
