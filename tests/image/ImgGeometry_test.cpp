/*
 * Runs flip, mirror, keyed copy and paste on pictures and compares the results with values
 * computed from coordinates or read from a saved copy. Flip and mirror are tried both in place and
 * into a second record, while KeyCopy is driven on bare byte buffers. The paste tests also vary
 * the depths, because a paste may convert a picture before writing: an opaque one raises the
 * shallower side, a keyed one brings the destination to the source's depth.
 */
#include "tests/image/ImageTestKit.h"

#include <cstring>

using ImgGeometry = ImageTest;

namespace {

void FillPattern(TestPicture& p) {
    const int32_t n = p.img.bytesPerPixel;
    p.Fill([n](int32_t x, int32_t y) { return PatternPixel(x, y, n); });
}

} // namespace

TEST_F(ImgGeometry, FlipInPlaceAndIntoAnotherRecord) {
    for (int32_t bits : {8, 16, 24, 32}) {
        // Odd heights have a middle row that must stay put: at height 3, row 1 maps to 3 - 1 - 1 =
        // 1. Height 1 must come out unchanged.
        for (int32_t height : {1, 2, 3, 6}) {
            TestPicture p(5, height, bits), keep, other;
            FillPattern(p);
            ImgGreyPalette(p.img.palette);
            // The in-place flip overwrites its own input, so this copy is the reference for both
            // results and the source of the second flip.
            ImgCopy(p.img, keep.img);
            uint8_t* const data = p.img.data;
            ImgFlip(p.img, p.img);
            EXPECT_EQ(p.img.data, data); // no temporary in place
            ImgFlip(keep.img, other.img);
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < 5; ++x) {
                    ASSERT_EQ(p.Get(x, y), keep.Get(x, height - 1 - y)) << bits << " " << height;
                    ASSERT_EQ(other.Get(x, y), keep.Get(x, height - 1 - y));
                }
            }
            EXPECT_EQ(other.img.bitsPerPixel, bits);
            if (bits == 8) {
                EXPECT_EQ(other.img.palette[42][1], 42);
            }
        }
    }
}

TEST_F(ImgGeometry, MirrorInPlaceAndIntoAnotherRecord) {
    for (int32_t bits : {8, 15, 24, 32}) {
        for (int32_t width : {1, 2, 5, 8}) {
            TestPicture p(width, 3, bits), keep, other;
            FillPattern(p);
            ImgCopy(p.img, keep.img);
            ImgMirror(p.img, p.img);
            ImgMirror(keep.img, other.img);
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    ASSERT_EQ(p.Get(x, y), keep.Get(width - 1 - x, y)) << bits << " " << width;
                    ASSERT_EQ(other.Get(x, y), keep.Get(width - 1 - x, y));
                }
            }
        }
    }
}

TEST_F(ImgGeometry, KeyCopyComparesByPixelSize) {
    struct Case {
        int32_t n;
        uint32_t key;
        std::vector<uint8_t> source;
        std::vector<uint8_t> expected; // over a destination of 0xEE bytes
    };
    // The key is cut to the pixel size before comparing. At one byte 0x105 counts as 5, so only
    // the 6 is copied; at two bytes 0xAB0102 counts as 0x0102, stored as 2, 1, so the first pixel
    // is skipped.
    const Case cases[] = {
        {1, 0x105, {5, 6, 5}, {0xEE, 6, 0xEE}},
        {2, 0xAB0102, {2, 1, 1, 2}, {0xEE, 0xEE, 1, 2}},
        {3, 0xFF030201, {1, 2, 3, 1, 2, 4}, {0xEE, 0xEE, 0xEE, 1, 2, 4}},
        // All four bytes count at 32 bits: a different fourth byte is copied.
        {4, 0x00030201, {1, 2, 3, 0, 1, 2, 3, 9}, {0xEE, 0xEE, 0xEE, 0xEE, 1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(c.source.size(), 0xEE);
        // The third argument counts pixels, not bytes: six source bytes at three bytes per pixel
        // make 2.
        KeyCopy(c.key, c.n, static_cast<int32_t>(c.source.size()) / c.n, dst.data(),
                c.source.data());
        EXPECT_EQ(dst, c.expected) << c.n;
    }
}

TEST_F(ImgGeometry, PasteWithKeyLeavesKeyPixelsAndPalette) {
    TestPicture glyph(4, 3, 8), page(10, 8, 8);
    glyph.Fill([](int32_t x, int32_t y) { return (x + y) % 2 == 0 ? 0u : 9u; });
    page.Fill([](int32_t, int32_t) { return 200u; });
    ImgGreyPalette(page.img.palette);
    // If the paste carried the glyph's palette over, page entry 17 would read 1 instead of 17.
    std::memset(glyph.img.palette.bytes, 1, sizeof(Qpalette));
    ImgPaste(glyph.img, page.img, 3, 2, 0);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            // Parity is taken from the glyph's own corner: page pixel (4, 2) is glyph pixel (1,
            // 0), which is 9, while (3, 2) is glyph pixel (0, 0), which is the key.
            const bool ink = inside && (x - 3 + y - 2) % 2 == 1;
            ASSERT_EQ(page.Get(x, y), ink ? 9u : 200u) << x << "," << y;
        }
    }
    EXPECT_EQ(page.img.palette[17][2], 17);
    EXPECT_EQ(page.img.width, 10);
}

TEST_F(ImgGeometry, PasteClipsAtTheRightAndBottom) {
    TestPicture src(10, 10, 24), dst(640, 480, 24);
    // The offset keeps source values apart from the background 0 and from the key 0xFFFFFF, so a
    // missing pixel cannot pass for a copied one.
    src.Fill([](int32_t x, int32_t y) { return 0x010000u + static_cast<uint32_t>(x + 16 * y); });
    dst.Fill([](int32_t, int32_t) { return 0u; });
    ImgPaste(src.img, dst.img, 635, 475, 0xFFFFFF);
    for (int32_t y = 470; y < 480; ++y) {
        for (int32_t x = 630; x < 640; ++x) {
            const bool inside = x >= 635 && y >= 475;
            ASSERT_EQ(dst.Get(x, y), inside ? src.Get(x - 635, y - 475) : 0u) << x << "," << y;
        }
    }
}

TEST_F(ImgGeometry, PasteOutsideOrOntoItselfDoesNothing) {
    TestPicture src(4, 4, 8), dst(640, 480, 8);
    FillPattern(src);
    const std::vector<uint8_t> before = dst.Bytes();
    // Valid columns end at 639 and rows at 479, so these two positions leave no overlap at all.
    // The mode 'x' below is likewise ignored without an error.
    ImgPaste(src.img, dst.img, 640, 0, 0);
    ImgPaste(src.img, dst.img, 0, 480, 0);
    ImgPasteMode('x', src.img, dst.img, 0, 0, 0);
    EXPECT_EQ(dst.Bytes(), before);
    const std::vector<uint8_t> self = src.Bytes();
    ImgPaste(src.img, src.img, 1, 1, 0);
    EXPECT_EQ(src.Bytes(), self);
}

TEST_F(ImgGeometry, NegativePositionClipsAtTheLeftAndTop) {
    TestPicture src(5, 4, 32), dst(6, 6, 32);
    src.Fill([](int32_t x, int32_t y) { return 0x1000u + static_cast<uint32_t>(x + 16 * y); });
    dst.Fill([](int32_t, int32_t) { return 0u; });
    // Two columns and three rows fall off, so source columns 2 to 4 of row 3 land in the top left
    // corner: dst (0, 0) receives src (2, 3), which is 0x1032.
    ImgPasteMode('+', src.img, dst.img, -2, -3, 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(dst.Get(x, y), x < 3 && y < 1 ? src.Get(x + 2, y + 3) : 0u) << x << "," << y;
    TestPicture far(6, 6, 32);
    far.Fill([](int32_t, int32_t) { return 0u; });
    // At -5 the last source column, 4, would land at -1, so this is the nearest position with
    // nothing left to draw.
    ImgPaste(src.img, far.img, -5, 0, 0);
    ImgPaste(src.img, far.img, 0, -40, 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(far.Get(x, y), 0u);
}

TEST_F(ImgGeometry, OpaquePasteRaisesTheLowerDepth) {
    // An 8-bit source into a 24-bit picture: the source is raised through its palette.
    TestPicture glyph(2, 1, 8), page(3, 2, 24);
    glyph.Set(0, 0, 0);
    glyph.Set(1, 0, 7);
    // The first palette byte becomes the lowest byte of the pixel value, so 1, 2, 3 reads back as
    // 0x030201.
    glyph.img.palette[7][0] = 1;
    glyph.img.palette[7][1] = 2;
    glyph.img.palette[7][2] = 3;
    page.Fill([](int32_t, int32_t) { return 0x555555u; });
    ImgPasteMode('+', glyph.img, page.img, 1, 1, 0);
    EXPECT_EQ(page.img.bitsPerPixel, 24);
    EXPECT_EQ(glyph.img.bitsPerPixel, 8);
    EXPECT_EQ(page.Get(1, 1), 0u); // palette entry 0 of a cleared record is black
    EXPECT_EQ(page.Get(2, 1), 0x030201u);
    EXPECT_EQ(page.Get(0, 1), 0x555555u);
    // A 16-bit picture under a 24-bit source is converted up, keeping its pixels' colours.
    TestPicture low(2, 2, 16), high(1, 1, 24);
    low.Fill([](int32_t, int32_t) { return 0xFFFFu; });
    high.Set(0, 0, 0x102030);
    ImgPasteMode('+', high.img, low.img, 0, 0, 0);
    EXPECT_EQ(low.img.bitsPerPixel, 24);
    EXPECT_EQ(low.Get(0, 0), 0x102030u);
    // Channels are widened by shifting alone, without filling the low bits: five bits give 31 << 3
    // = 0xF8 and six give 63 << 2 = 0xFC.
    EXPECT_EQ(low.Get(1, 1), 0xF8FCF8u);
}

TEST_F(ImgGeometry, KeyPasteConvertsTheDestinationToTheSourceDepth) {
    TestPicture src(1, 1, 24), dst(2, 1, 16);
    src.Set(0, 0, 0x00FF00);
    dst.Fill([](int32_t, int32_t) { return 0x001Fu; }); // blue
    ImgPaste(src.img, dst.img, 1, 0, 0xFFFFFF);
    EXPECT_EQ(dst.img.bitsPerPixel, 24);
    EXPECT_EQ(dst.Get(0, 0), 0x0000F8u);
    EXPECT_EQ(dst.Get(1, 0), 0x00FF00u);
}

// A keyed paste works at the source's depth: a 24-bit picture under an 8-bit glyph is first
// reduced to 8 bits with a palette of its own colours, which the paste then keeps.
TEST_F(ImgGeometry, KeyPasteOfEightBitsReducesATrueColourPicture) {
    TestPicture glyph(2, 2, 8), page(4, 4, 24);
    glyph.Fill([](int32_t x, int32_t) { return x == 0 ? 0u : 3u; });
    page.Fill([](int32_t x, int32_t) { return x < 2 ? 0x00FC00u : 0x0000FCu; });
    ImgPaste(glyph.img, page.img, 1, 1, 0);
    // Fatal on failure because the pixel value is used as a palette index below; a page left at 24
    // bits would yield 0x00FC00, far past the 256 entries.
    ASSERT_EQ(page.img.bitsPerPixel, 8);
    EXPECT_EQ(page.img.width, 4);
    EXPECT_EQ(page.Get(2, 1), 3u);
    EXPECT_EQ(page.Get(2, 2), 3u);
    EXPECT_EQ(page.Get(2, 0), page.Get(3, 3));
    EXPECT_EQ(page.Get(1, 1), page.Get(0, 0));
    // Which index the reduction gives a colour is left open, so the colour is looked up through a
    // pixel known to hold it.
    const uint8_t* green = page.img.palette[page.Get(0, 0)];
    EXPECT_EQ(green[1], 252);
    EXPECT_EQ(green[2], 0);
}
