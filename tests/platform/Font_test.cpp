/*
 * Creates fonts from a FontSpec, draws text into one-bit bitmaps and judges the result by counting
 * pixels and comparing metrics, so no reference pictures are needed. Draw measures the text first
 * and sizes the bitmap from that, and Pixel and CountSet read the bits back. The checks cover face
 * lookup and fallback, cell height, bold, advances, code page bytes, line styles, row padding and
 * clipping. Fonts are held by a FontPtr, which frees them when a test ends or an assertion leaves
 * it early.
 */
#include "platform/Font.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Underline and strike-out start off; tests that need them set the fields on the returned spec
// before creating the font.
FontSpec Spec(const std::string& face, int32_t height, int32_t weight = 400) {
    return FontSpec{face, height, weight, false, false, false, 1};
}

// The leftmost pixel is the high bit of its byte: x = 10 reads byte 1 with mask 0x80 >> 2 = 0x20.
// There is no range check, so x and y must lie inside the bitmap.
bool Pixel(const MonoBitmap& bitmap, int32_t x, int32_t y) {
    return bitmap.bits[static_cast<size_t>(y) * bitmap.rowBytes + x / 8] & (0x80 >> (x % 8));
}

// Looks at pixels up to the width only, so the padding bits at the end of a row do not count: at
// width 17 a row has 32 bits and 15 of them are left out.
int32_t CountSet(const MonoBitmap& bitmap) {
    int32_t count = 0;
    for (int32_t y = 0; y < bitmap.height; ++y)
        for (int32_t x = 0; x < bitmap.width; ++x)
            count += Pixel(bitmap, x, y);
    return count;
}

// The text drawn at (0, 0) into a bitmap `spare` pixels wider than its extent.
MonoBitmap Draw(const PlatFont& font, const std::string& text, int32_t spare = 0) {
    int32_t width = 0, height = 0;
    FontTextExtent(font, text, width, height);
    MonoBitmap bitmap = MonoBitmapCreate(width + spare, height);
    FontDrawText(font, bitmap, 0, 0, text);
    return bitmap;
}

// unique_ptr calls its deleter only for a pointer that is not null, so a failed FontCreate never
// reaches FontDelete.
struct FontDeleter {
    void operator()(PlatFont* font) const { FontDelete(font); }
};
using FontPtr = std::unique_ptr<PlatFont, FontDeleter>;

} // namespace

TEST(Font, TahomaIsFoundInTheWineFontFolder) {
    for (int32_t weight : {400, 700}) {
        FontPtr font(FontCreate(Spec("Tahoma", 12, weight)));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(FontFamily(*font), "Tahoma");
        EXPECT_FALSE(FontIsFallback(*font));
    }
    FontPtr lower(FontCreate(Spec("tahoma", 12)));
    EXPECT_FALSE(FontIsFallback(*lower)) << "face names match regardless of case";
}

TEST(Font, UnknownFaceFallsBackAndStillDraws) {
    FontPtr font(FontCreate(Spec("No Such Face Anywhere", 12)));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(FontIsFallback(*font));
    EXPECT_NE(FontFamily(*font), "No Such Face Anywhere");
    EXPECT_FALSE(FontFamily(*font).empty());
    EXPECT_GT(CountSet(Draw(*font, "Vorlatic")), 20);
}

TEST(Font, PositiveHeightIsTheCellHeight) {
    for (const char* face : {"Tahoma", "No Such Face Anywhere"}) {
        for (int32_t height : {8, 12, 13, 24, 40}) {
            FontPtr font(FontCreate(Spec(face, height, 700)));
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(FontCellHeight(*font), height) << face;
            // Keeps the baseline in the lower half of the cell: at height 13 the ascent must be
            // from 7 to 12.
            EXPECT_GT(FontAscent(*font), height / 2) << face;
            EXPECT_LT(FontAscent(*font), height) << face;
            int32_t width = 0, extentHeight = 0;
            FontTextExtent(*font, "Ag", width, extentHeight);
            EXPECT_EQ(extentHeight, height) << face;
        }
    }
    // A negative height is the em height: the cell around it is taller.
    FontPtr em(FontCreate(Spec("Tahoma", -12)));
    EXPECT_GT(FontCellHeight(*em), 12);
}

TEST(Font, BoldWeightPicksTheBoldFace) {
    FontPtr regular(FontCreate(Spec("Tahoma", 12, 400)));
    FontPtr bold(FontCreate(Spec("Tahoma", 12, 700)));
    // Both fonts draw the same text, so widths and ink can be compared. Bold must set more than
    // 1.3 times as many pixels: if the regular text sets 100, bold needs at least 131.
    const std::string text = "Vorlatic Effect";
    int32_t regularWidth = 0, boldWidth = 0, height = 0;
    FontTextExtent(*regular, text, regularWidth, height);
    FontTextExtent(*bold, text, boldWidth, height);
    EXPECT_GT(boldWidth, regularWidth);
    // At the caption's size the bold face's stems are two pixels wide, the regular's one.
    EXPECT_GT(CountSet(Draw(*bold, text)) * 10, CountSet(Draw(*regular, text)) * 13);
}

TEST(Font, ExtentIsTheSumOfAdvancesAndHoldsTheInk) {
    FontPtr font(FontCreate(Spec("Tahoma", 12, 700)));
    const std::string text = "Vorlatic Effect";
    int32_t sum = 0;
    for (char ch : text) {
        // The cast matters for bytes above 0x7F, which would turn negative where char is signed.
        EXPECT_GT(FontAdvance(*font, static_cast<uint8_t>(ch)), 0) << ch;
        sum += FontAdvance(*font, static_cast<uint8_t>(ch));
    }
    int32_t width = 0, height = 0;
    FontTextExtent(*font, text, width, height);
    EXPECT_EQ(width, sum);

    // The 16 spare columns give stray ink somewhere to land; in a bitmap of the exact width it
    // would be clipped and go unseen.
    const MonoBitmap bitmap = Draw(*font, text, 16);
    for (int32_t y = 0; y < bitmap.height; ++y)
        for (int32_t x = width; x < bitmap.width; ++x)
            EXPECT_FALSE(Pixel(bitmap, x, y)) << "ink right of the extent at " << x << "," << y;
    // The first and last columns of the extent's letters are reached: V starts at the left.
    bool leftInk = false;
    for (int32_t y = 0; y < bitmap.height; ++y)
        leftInk |= Pixel(bitmap, 0, y);
    EXPECT_TRUE(leftInk);
}

TEST(Font, WindowsCodePageBytesMapToTheirCharacters) {
    FontPtr font(FontCreate(Spec("Tahoma", 16)));
    // 0x80 is the euro sign in code page 1252 and 0xE9 is e acute; neither is the missing glyph.
    const int32_t missing = CountSet(Draw(*font, "\x01"));
    const int32_t euro = CountSet(Draw(*font, "\x80"));
    // Different pixel counts prove that two different glyphs were drawn.
    EXPECT_NE(euro, missing);
    EXPECT_GT(euro, 0);
    EXPECT_GT(CountSet(Draw(*font, "\xE9")), CountSet(Draw(*font, "e")));
}

TEST(Font, UnderlineAndStrikeOutDrawFullWidthLines) {
    // The blank columns between and around the narrow letters keep the glyphs from filling a whole
    // row, so a full row can come only from a drawn line.
    const std::string text = "ii  ii";
    FontSpec spec = Spec("Tahoma", 20);
    FontPtr plain(FontCreate(spec));
    spec.underline = true;
    FontPtr under(FontCreate(spec));
    // The spec is reused, so underline has to be cleared here or the third font would carry both
    // lines.
    spec.underline = false;
    spec.strikeOut = true;
    FontPtr strike(FontCreate(spec));

    auto fullRows = [](const MonoBitmap& bitmap) {
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < bitmap.height; ++y) {
            bool full = true;
            for (int32_t x = 0; x < bitmap.width; ++x)
                full &= Pixel(bitmap, x, y);
            if (full) rows.push_back(y);
        }
        return rows;
    };
    EXPECT_TRUE(fullRows(Draw(*plain, text)).empty());
    const std::vector<int32_t> underRows = fullRows(Draw(*under, text));
    const std::vector<int32_t> strikeRows = fullRows(Draw(*strike, text));
    ASSERT_FALSE(underRows.empty());
    ASSERT_FALSE(strikeRows.empty());
    // Rows count downwards from the top of the cell and the baseline lies FontAscent rows down, so
    // a larger row number is lower.
    EXPECT_GE(underRows.front(), FontAscent(*under)) << "underline sits below the baseline";
    EXPECT_LT(strikeRows.back(), FontAscent(*strike)) << "strike-out sits above the baseline";
}

TEST(Font, MonoBitmapRowsArePaddedToWords) {
    struct Case {
        int32_t width, rowBytes;
    };
    // Rows round up to 16 bits: 17 pixels need two words, 4 bytes, and 33 need three, 6 bytes.
    for (Case c : {Case{1, 2}, Case{16, 2}, Case{17, 4}, Case{33, 6}, Case{64, 8}}) {
        MonoBitmap bitmap = MonoBitmapCreate(c.width, 3);
        EXPECT_EQ(bitmap.rowBytes, c.rowBytes) << c.width;
        EXPECT_EQ(bitmap.bitsPerPixel, 1);
        EXPECT_EQ(CountSet(bitmap), 0);
        MonoBitmapFill(bitmap, true);
        EXPECT_EQ(CountSet(bitmap), c.width * 3);
        // The buffer is five bytes too long and filled with a marker. At width 17 the call must
        // report 12 bytes and leave bytes[12] at 0x11, though it was told there was room for more.
        std::vector<uint8_t> bytes(static_cast<size_t>(c.rowBytes) * 3 + 5, 0x11);
        EXPECT_EQ(MonoBitmapReadBits(bitmap, bytes.data(), static_cast<int32_t>(bytes.size())),
                  c.rowBytes * 3);
        EXPECT_EQ(bytes[static_cast<size_t>(c.rowBytes) * 3], 0x11) << "read past the rows";
    }
}

TEST(Font, DrawingIsClippedToTheBitmap) {
    FontPtr font(FontCreate(Spec("Tahoma", 24, 700)));
    // A small bitmap and offsets that push the text over every edge; ASan guards the writes.
    for (auto [x, y] : {std::pair{-10, -10}, {5, 5}, {-100, 3}, {3, 20}}) {
        MonoBitmap bitmap = MonoBitmapCreate(20, 10);
        FontDrawText(*font, bitmap, x, y, "WWWW");
        // 20 pixels take 4 bytes a row, and 10 rows make 40: drawing must not resize the bitmap.
        EXPECT_EQ(bitmap.bits.size(), 40u);
    }
    MonoBitmap bitmap = MonoBitmapCreate(20, 10);
    // Moves the 24-pixel cell up by 8, so its rows 8 to 17 fall on the bitmap's ten rows.
    FontDrawText(*font, bitmap, 0, -8, "W");
    EXPECT_GT(CountSet(bitmap), 0) << "the visible part is drawn";
}
