#include "framework/image/TextGen.h"

#include "framework/runtime/TrackedResources.h"
#include "platform/Font.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint8_t B = 7, T = 5, E = 9; // background, text and edge indices of the fixtures

// An 8-bit picture holding `rows` (one string per row, one character per pixel: 'T' text,
// 'E' edge, anything else background).
// Fills `image` in place: the tracked memory knows its buffer by the record's address.
void Picture(Qimage& image, const std::vector<std::string>& rows) {
    ImgClear(image);
    ImgAlloc(image, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 8);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            image.data[y * rows[0].size() + x] = rows[y][x] == 'T' ? T : rows[y][x] == 'E' ? E : B;
}

std::vector<std::string> Rows(const Qimage& image) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t v = image.data[y * image.width + x];
            row += v == T ? 'T' : v == E ? 'E' : v == B ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

QtextParams FixtureParams() {
    QtextParams params;
    TgDefaults(params);
    params.BackIndex = B;
    params.TextIndex = T;
    params.EdgeIndex = E;
    params.AutoBack = false;
    return params;
}

// The caption's look: Tahoma, bold, height 12, a one-pixel outline.
QtextParams CaptionParams() {
    QtextParams params = FixtureParams();
    params.FontName = "Tahoma";
    params.FontHeight = 12;
    params.FontStyle = TgBold;
    params.Effect = TgOutlined;
    return params;
}

// The face CaptionParams asks for, opened straight from the platform layer to compare with.
PlatFont* CaptionFont() {
    return FontCreate(FontSpec{"Tahoma", 12, 700, false, false, false, 1});
}

} // namespace

TEST(TextGen, ExpandBitsReadsMostSignificantBitFirstAndStepsWholeRows) {
    struct Case {
        int32_t rows, columns, rowBits;
        std::vector<uint8_t> bits;
        std::string expected; // 'F' fore, 'b' back
    };
    const std::vector<Case> cases = {
        {1, 3, 8, {0xA0}, "FbF"},
        {1, 8, 8, {0x81}, "FbbbbbbF"},
        // 10 columns of a 32-bit row: the second row starts at byte 4, not byte 2.
        {2,
         10,
         32,
         {0xFF, 0xC0, 0xAA, 0xAA, 0x01, 0x40, 0xAA, 0xAA},
         "FFFFFFFFFF"
         "bbbbbbbFbF"},
        // 33 columns of a 64-bit row: five bytes read, three skipped.
        {2,
         33,
         64,
         {0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0x80, 0, 0, 0},
         std::string(32, 'b') + "F" + "F" + std::string(31, 'b') + "F"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(c.expected.size() + 1, 0xEE);
        TgExpandBits(1, 2, c.rows, c.columns, c.rowBits, dest.data(), c.bits.data());
        std::string got;
        for (size_t i = 0; i < c.expected.size(); ++i)
            got += dest[i] == 2 ? 'F' : dest[i] == 1 ? 'b' : '?';
        EXPECT_EQ(got, c.expected) << c.columns << " columns";
        EXPECT_EQ(dest.back(), 0xEE) << "wrote past rows x columns";
    }
}

TEST(TextGen, StampWritesOnlyMatchingPixelsOfTheOverlap) {
    struct Case {
        int32_t x, y;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {0, 0, {"E.E..", ".E...", "E.E..", ".....", "....."}},
        {2, 1, {".....", "..E.E", "...E.", "..E.E", "....."}},
        {-1, -1, {"E....", ".E...", ".....", ".....", "....."}}, // 2 x 2 overlap
        {3, 3, {".....", ".....", ".....", "...E.", "....E"}},   // 2 x 2 overlap
        {-2, 0, {".....", ".....", ".....", ".....", "....."}},  // one column wide: empty
        {0, 4, {".....", ".....", ".....", ".....", "....."}},   // one row high: empty
        {4, 4, {".....", ".....", ".....", ".....", "....."}},   // one pixel: empty
        {5, 0, {".....", ".....", ".....", ".....", "....."}},   // beside the picture
        {INT_MAX, INT_MIN, {".....", ".....", ".....", ".....", "....."}},
    };
    Qimage source{};
    Picture(source, {"T.T", ".T.", "T.T"});
    for (const Case& c : cases) {
        Qimage dest{};
        Picture(dest, {".....", ".....", ".....", ".....", "....."});
        TgStamp(dest, source, c.x, c.y, T, E);
        EXPECT_EQ(Rows(dest), c.expected) << c.x << "," << c.y;
        ImgFree(dest);
    }
    // Pictures that are not 8-bit are left alone.
    Qimage dest{};
    Picture(dest, {".....", ".....", ".....", ".....", "....."});
    Qimage wide;
    ImgClear(wide);
    ImgAlloc(wide, 3, 3, 24);
    MemFill(wide.data, wide.size, T);
    TgStamp(dest, wide, 0, 0, T, E);
    EXPECT_EQ(Rows(dest), std::vector<std::string>(5, "....."));
    ImgFree(wide);
    ImgFree(dest);
    ImgFree(source);
}

TEST(TextGen, ShadowLiesAtTheOffsetBehindTheText) {
    struct Case {
        int32_t dx, dy;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Shadow 3 left and 2 below: the text sits at x 3, y 0.
        {-3, 2, {"...T.", "....T", "E....", ".E..."}},
        {2, 1, {"T...", ".TE.", "...E"}},
        // The text covers its own shadow where they meet.
        {1, 1, {"T..", ".T.", "..E"}},
    };
    Qimage glyphs{};
    Picture(glyphs, {"T.", ".T"});
    for (const Case& c : cases) {
        QtextParams params = FixtureParams();
        params.OffsetX = c.dx;
        params.OffsetY = c.dy;
        Qimage out;
        ImgClear(out);
        TgShadow(out, glyphs, params);
        EXPECT_EQ(Rows(out), c.expected) << c.dx << "," << c.dy;
        ImgFree(out);
    }
    QtextParams params = FixtureParams();
    params.OffsetX = 5000;
    params.OffsetY = -5000;
    Qimage out;
    ImgClear(out);
    TgShadow(out, glyphs, params);
    EXPECT_EQ(out.width, 1024 + 2);
    EXPECT_EQ(out.height, 1024 + 2);
    EXPECT_EQ(out.data[1024 * out.width + 0], T) << "text at (0, 1024)";
    EXPECT_EQ(out.data[0 * out.width + 1024], E) << "shadow at (1024, 0)";
    ImgFree(out);
    ImgFree(glyphs);
}

TEST(TextGen, OutlineGrowsTheGlyphsOnEverySide) {
    Qimage glyphs{};
    Picture(glyphs, {"T.", ".T"});
    QtextParams params = FixtureParams();
    Qimage out;
    ImgClear(out);
    for (auto [ox, oy] : {std::pair{1, 1}, {-1, -1}}) {
        params.OffsetX = ox;
        params.OffsetY = oy;
        TgOutline(out, glyphs, params);
        EXPECT_EQ(Rows(out), (std::vector<std::string>{"EEE.", "ETEE", "EETE", ".EEE"}));
    }
    params.OffsetX = 2;
    params.OffsetY = 0;
    TgOutline(out, glyphs, params);
    EXPECT_EQ(Rows(out), (std::vector<std::string>{"EETEE.", ".EETEE"}));
    // Widths beyond 8 are taken as 8, also the most negative one.
    for (int32_t offset : {20, -20, INT_MIN}) {
        params.OffsetX = offset;
        params.OffsetY = offset;
        TgOutline(out, glyphs, params);
        EXPECT_EQ(out.width, 2 + 16) << offset;
        EXPECT_EQ(out.height, 2 + 16) << offset;
        EXPECT_EQ(out.data[8 * out.width + 8], T);
        EXPECT_EQ(out.data[0], E);
    }
    ImgFree(out);
    ImgFree(glyphs);
}

TEST(TextGen, PaletteEntriesTakeTheirColoursInOrder) {
    Qimage image{};
    Picture(image, {"."});
    QtextParams params = FixtureParams();
    params.BackColour = 0x030201; // red 1, green 2, blue 3
    params.TextColour = 0xFF0A0B0C;
    params.EdgeColour = 0x808080;
    TgSetPalette(image, params);
    EXPECT_EQ(image.palette[B][0], 3); // blue first
    EXPECT_EQ(image.palette[B][1], 2);
    EXPECT_EQ(image.palette[B][2], 1);
    EXPECT_EQ(image.palette[T][0], 0x0A);
    EXPECT_EQ(image.palette[T][2], 0x0C);
    EXPECT_EQ(image.palette[E][1], 0x80);

    params.BackIndex = T; // the text colour is the later write
    TgSetPalette(image, params);
    EXPECT_EQ(image.palette[T][0], 0x0A);

    Qpalette palette{};
    TgPutColour(palette, -1, 0xFFFFFF);
    TgPutColour(palette, 256, 0xFFFFFF);
    for (uint8_t byte : palette.bytes)
        EXPECT_EQ(byte, 0);
    ImgFree(image);
}

TEST(TextGen, AutoBackTakesTheLowestFreeIndex) {
    struct Case {
        int32_t text, edge, back;
    };
    for (Case c : {Case{0, 1, 2}, Case{1, 2, 0}, Case{1, 0, 2}, Case{0, 0, 1}, Case{5, 9, 0}}) {
        QtextParams params;
        TgDefaults(params);
        params.FontName = "Tahoma";
        params.TextIndex = c.text;
        params.EdgeIndex = c.edge;
        params.BackIndex = 77;
        Qimage image;
        ImgClear(image);
        TgRender(image, "x", params);
        EXPECT_EQ(params.BackIndex, c.back) << c.text << "," << c.edge;
        EXPECT_EQ(image.data[0], c.back) << "top-left pixel of an 'x' is background";
        ImgFree(image);
    }
}

TEST(TextGen, EmptyTextLeavesThePictureAlone) {
    Qimage image{};
    Picture(image, {"T.", ".T"});
    QtextParams params = CaptionParams();
    params.OutWidth = 5;
    params.OutHeight = 5;
    TgRender(image, "", params);
    EXPECT_EQ(params.OutWidth, 0);
    EXPECT_EQ(params.OutHeight, 0);
    EXPECT_EQ(Rows(image), (std::vector<std::string>{"T.", ".T"}));
    ImgFree(image);
}

TEST(TextGen, RasteriseExpandsExactlyTheFontsGlyphs) {
    QtextParams params = CaptionParams();
    const std::string text = "Vorlatic Effect";
    Qimage image;
    ImgClear(image);
    TgRasterise(image, text, params);

    PlatFont* font = CaptionFont();
    ASSERT_NE(font, nullptr);
    int32_t width = 0, height = 0;
    FontTextExtent(*font, text, width, height);
    MonoBitmap bitmap = MonoBitmapCreate(width, height);
    FontDrawText(*font, bitmap, 0, 0, text);
    FontDelete(font);

    ASSERT_EQ(image.bitsPerPixel, 8);
    EXPECT_EQ(params.TextWidth, width);
    EXPECT_EQ(params.TextHeight, height);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool set =
                bitmap.bits[static_cast<size_t>(y) * bitmap.rowBytes + x / 8] & (0x80 >> (x % 8));
            ASSERT_EQ(image.data[y * width + x], set ? T : B) << x << "," << y;
        }
    ImgFree(image);
}

TEST(TextGen, CaptionTextRendersOutlinedAtTheCellHeight) {
    QtextParams params = CaptionParams();
    const std::string text = "Vorlatic Effect";
    Qimage image;
    ImgClear(image);
    TgRender(image, text, params);

    PlatFont* font = CaptionFont();
    ASSERT_NE(font, nullptr);
    ASSERT_FALSE(FontIsFallback(*font));
    int32_t advances = 0;
    for (char ch : text)
        advances += FontAdvance(*font, static_cast<uint8_t>(ch));
    const int32_t cell = FontCellHeight(*font);
    FontDelete(font);

    ASSERT_EQ(image.bitsPerPixel, 8);
    EXPECT_EQ(cell, 12);
    EXPECT_EQ(image.height, cell + 2);
    EXPECT_EQ(image.width, advances + 2);
    EXPECT_EQ(params.OutWidth, image.width);
    EXPECT_EQ(params.OutHeight, image.height);

    int32_t glyphs = 0, edges = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t v = image.data[y * image.width + x];
            ASSERT_TRUE(v == T || v == E || v == B) << int(v);
            edges += v == E;
            if (v != T) continue;
            ++glyphs;
            ASSERT_TRUE(x > 0 && y > 0 && x < image.width - 1 && y < image.height - 1)
                << "glyph pixel on the border at " << x << "," << y;
            // The outline closes every glyph off from the background.
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    ASSERT_NE(image.data[(y + dy) * image.width + x + dx], B)
                        << "glyph pixel " << x << "," << y << " touches the background";
        }
    EXPECT_GT(glyphs, 100);
    EXPECT_GT(edges, glyphs);
    EXPECT_EQ(image.palette[T][0], 0); // default text colour black
    EXPECT_EQ(image.palette[B][0], 0xFF);
    ImgFree(image);
}

TEST(TextGen, ShadowRenderIsWiderByTheOffset) {
    QtextParams params = CaptionParams();
    params.Effect = TgDropShadow;
    params.OffsetX = -3;
    params.OffsetY = 2;
    Qimage image;
    ImgClear(image);
    TgRender(image, "Shadow", params);
    EXPECT_EQ(image.width, params.TextWidth + 3);
    EXPECT_EQ(image.height, params.TextHeight + 2);
    // Any other effect number draws the plain glyphs.
    params.Effect = 7;
    TgRender(image, "Shadow", params);
    EXPECT_EQ(image.width, params.TextWidth);
    EXPECT_EQ(image.height, params.TextHeight);
    ImgFree(image);
}

TEST(TextGen, TextThatCannotBeDrawnLeavesThePictureAlone) {
    Qimage image{};
    Picture(image, {"T.", ".T"});
    QtextParams params = CaptionParams();
    params.FontHeight = 16000; // far wider than any picture may be
    TgRender(image, "Vorlatic Effect Vorlatic Effect", params);
    EXPECT_EQ(params.OutWidth, 0);
    EXPECT_EQ(Rows(image), (std::vector<std::string>{"T.", ".T"}));
    ImgFree(image);
}
