#include "tests/image/ImageTestKit.h"

#include <cstring>

using ImgConvertTest = ImageTest;

namespace {

// A one-pixel picture of `bits` holding `value`, with palette entry 5 = (b 10, g 130, r 250).
void OnePixel(TestPicture& p, int32_t bits, uint32_t value) {
    ImgAlloc(p.img, 1, 1, bits);
    p.Set(0, 0, value);
    p.img.palette[5][0] = 10;
    p.img.palette[5][1] = 130;
    p.img.palette[5][2] = 250;
}

} // namespace

TEST_F(ImgConvertTest, PixelTable) {
    struct Case {
        int32_t from;
        uint32_t in;
        int32_t to;
        uint32_t out;
    };
    const Case cases[] = {
        // From the palette: entry 5 is b 10, g 130, r 250.
        {8, 5, 15, (250u >> 3) << 10 | (130u >> 3) << 5 | 10u >> 3},
        {8, 5, 16, (250u >> 3) << 11 | (130u >> 2) << 5 | 10u >> 3},
        {8, 5, 24, 0xFA820A},
        {8, 5, 32, 0x00FA820A},
        // 15 <-> 16: green gains a low 0 bit, or loses its low bit; bit 15 is dropped.
        {15, 0x7FFF, 16, 0xFFDF},
        {15, 0xFFFF, 16, 0xFFDF},
        {15, 0x0421, 16, 0x0841},
        {16, 0xFFFF, 15, 0x7FFF},
        {16, 0x0861, 15, 0x0421},
        // Widening shifts without filling the low bits.
        {15, 0x7FFF, 24, 0xF8F8F8},
        {15, 0x7C00, 32, 0x00F80000},
        {16, 0xFFFF, 24, 0xF8FCF8},
        {16, 0x07E0, 32, 0x0000FC00},
        {16, 0x001F, 24, 0x0000F8},
        // Narrowing keeps the top bits of each channel.
        {24, 0xFFFFFF, 16, 0xFFFF},
        {24, 0x123456, 15, (0x12u >> 3) << 10 | (0x34u >> 3) << 5 | 0x56u >> 3},
        {32, 0xAB123456, 16, (0x12u >> 3) << 11 | (0x34u >> 2) << 5 | 0x56u >> 3},
        {24, 0x123456, 32, 0x00123456},
        {32, 0xAB123456, 24, 0x123456},
        // Grey: channel sum divided by three; 5-bit channels count as v * 8 + 7, 6-bit green as
        // v * 4 with bits 1 and 2 set, 5-bit green with bits 1 to 3 set.
        {24, 0x5A3C1E, 8, 60},
        {24, 0xFFFFFF, 8, 255},
        {32, 0xFF000000, 8, 0},
        {32, 0x00010101, 8, 1},
        {16, 0x0000, 8, 6},
        {16, 0xFFFF, 8, (255 + 254 + 255) / 3},
        {15, 0x0000, 8, (7 + 14 + 7) / 3},
        {15, 0x0020, 8, (7 + 14 + 7) / 3},
        {15, 0x7FFF, 8, (255 + 254 + 255) / 3},
        {16, 0x0020, 8, (7 + 6 + 7) / 3},
    };
    for (const Case& c : cases) {
        for (bool inPlace : {true, false}) {
            TestPicture src, dst;
            OnePixel(src, c.from, c.in);
            Qimage& target = inPlace ? src.img : dst.img;
            ImgConvert(src.img, target, c.to, c.to == 8 ? ImgModeGrey : ImgModePlain);
            EXPECT_EQ(target.bitsPerPixel, c.to);
            EXPECT_EQ(target.bytesPerPixel, (c.to + 7) / 8);
            EXPECT_EQ(target.width, 1);
            uint32_t out = 0;
            std::memcpy(&out, target.data, static_cast<size_t>(target.bytesPerPixel));
            EXPECT_EQ(out, c.out) << c.from << " -> " << c.to << " of " << std::hex << c.in
                                  << (inPlace ? " in place" : "");
        }
    }
}

TEST_F(ImgConvertTest, RoundTripThroughSixteenBits) {
    TestPicture p(1, 1, 24);
    p.Set(0, 0, 0xFFFFFF);
    ImgConvert(p.img, p.img, 16);
    ImgConvert(p.img, p.img, 24);
    EXPECT_EQ(p.img.data[0], 248);
    EXPECT_EQ(p.img.data[1], 252);
    EXPECT_EQ(p.img.data[2], 248);
}

TEST_F(ImgConvertTest, WholePicturesFromEightBits) {
    TestPicture src(7, 5, 8);
    for (int32_t i = 0; i < 256; ++i) {
        src.img.palette[i][0] = static_cast<uint8_t>(i);
        src.img.palette[i][1] = static_cast<uint8_t>(255 - i);
        src.img.palette[i][2] = static_cast<uint8_t>(i * 7);
    }
    src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 1); });
    TestPicture dst(1, 1, 32);
    ImgConvert(src.img, dst.img, 32);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            const uint8_t* e = src.img.palette[src.At(x, y)[0]];
            const uint8_t* d = dst.At(x, y);
            ASSERT_EQ(d[0], e[0]);
            ASSERT_EQ(d[1], e[1]);
            ASSERT_EQ(d[2], e[2]);
            ASSERT_EQ(d[3], 0);
        }
    }
}

TEST_F(ImgConvertTest, GreyWholePictureGetsTheGreyPalette) {
    TestPicture p(9, 4, 24);
    p.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 3); });
    TestPicture keep;
    ImgCopy(p.img, keep.img);
    const int32_t before = MemCount();
    ImgConvert(p.img, p.img, 8, ImgModeGrey);
    EXPECT_EQ(MemCount(), before); // the old buffer is gone, the new one is the only one
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            const uint8_t* s = keep.At(x, y);
            ASSERT_EQ(p.Get(x, y), (s[0] + s[1] + s[2]) / 3u);
        }
    }
    for (int32_t i : {0, 77, 255})
        EXPECT_EQ(p.img.palette[i][2], i);
}

TEST_F(ImgConvertTest, SameDepthInPlaceIsUntouched) {
    TestPicture p(3, 3, 24);
    p.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 3); });
    const std::vector<uint8_t> before = p.Bytes();
    uint8_t* const data = p.img.data;
    ImgConvert(p.img, p.img, 24);
    ImgConvert(p.img, p.img, 12); // not a depth of this library
    EXPECT_EQ(p.img.data, data);
    EXPECT_EQ(p.img.bitsPerPixel, 24);
    EXPECT_EQ(p.Bytes(), before);
}

TEST_F(ImgConvertTest, SameDepthIntoAnotherRecordCopies) {
    TestPicture src(4, 2, 8), dst(1, 1, 24);
    src.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 1); });
    ImgGreyPalette(src.img.palette);
    ImgConvert(src.img, dst.img, 8);
    EXPECT_EQ(dst.img.bitsPerPixel, 8);
    EXPECT_EQ(dst.Bytes(), src.Bytes());
    EXPECT_EQ(0, std::memcmp(&dst.img.palette, &src.img.palette, sizeof(Qpalette)));
    // An unknown target depth copies too.
    TestPicture other;
    ImgConvert(src.img, other.img, 20);
    EXPECT_EQ(other.img.bitsPerPixel, 8);
    EXPECT_EQ(other.Bytes(), src.Bytes());
}

TEST_F(ImgConvertTest, SeparateDestinationKeepsItsPaletteForDirectColour) {
    TestPicture src(2, 2, 24), dst(1, 1, 8);
    ImgGreyPalette(dst.img.palette);
    ImgConvert(src.img, dst.img, 16);
    EXPECT_EQ(dst.img.bitsPerPixel, 16);
    EXPECT_EQ(dst.img.palette[100][1], 100);
}

// A source of a depth this library does not know is not converted.
TEST_F(ImgConvertTest, UnknownSourceDepthIsLeftAlone) {
    TestPicture p(2, 2, 12);
    p.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 2); });
    const std::vector<uint8_t> before = p.Bytes();
    ImgConvert(p.img, p.img, 24);
    EXPECT_EQ(p.img.bitsPerPixel, 12);
    EXPECT_EQ(p.Bytes(), before);
    TestPicture dst;
    ImgConvert(p.img, dst.img, 24);
    EXPECT_EQ(dst.img.bitsPerPixel, 12);
    EXPECT_EQ(dst.Bytes(), before);
}

// Modes other than grey reach the colour reduction; with few colours every pixel keeps its colour
// at 6 bits a channel, and only error diffusion feeds its errors back into the source.
TEST_F(ImgConvertTest, ReductionModesReachTheOptimisedPalette) {
    const uint32_t colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x1020F3, 0x808080};
    for (int32_t mode : {0, 1, 2, 7}) {
        TestPicture src(4, 4, 24), dst;
        src.Fill([&](int32_t x, int32_t y) { return colours[(x + 2 * y) % 5]; });
        TestPicture keep;
        ImgCopy(src.img, keep.img);
        ImgConvert(src.img, dst.img, 8, mode);
        ASSERT_EQ(dst.img.bitsPerPixel, 8);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                const uint8_t* entry = dst.img.palette[dst.At(x, y)[0]];
                const uint8_t* was = keep.At(x, y);
                for (int32_t c = 0; c < 3; ++c)
                    ASSERT_EQ(entry[c], was[c] & 0xFC)
                        << "mode " << mode << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(src.Bytes() != keep.Bytes(), mode == ImgModeDiffusion) << "mode " << mode;
    }
}

TEST_F(ImgConvertTest, InPlaceReductionReplacesTheBuffer) {
    TestPicture p(5, 5, 32);
    p.Fill([](int32_t x, int32_t) { return x < 2 ? 0x00FCFCFCu : 0x00000004u; });
    const int32_t before = MemCount();
    ImgConvert(p.img, p.img, 8);
    EXPECT_EQ(MemCount(), before);
    EXPECT_EQ(p.img.bitsPerPixel, 8);
    EXPECT_EQ(p.img.size, 25);
    EXPECT_EQ(p.Get(4, 4), 0u); // the darkest entry comes first
    EXPECT_EQ(p.img.palette[p.Get(0, 0)][1], 252);
}
