// Font layer on FreeType (glyphs, metrics) and fontconfig (face-name matching).
#include "platform/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace {

// Windows-compatible faces ("Tahoma" among them) that fontconfig does not scan by default.
constexpr const char* WineFontFolder = "/usr/share/wine/fonts";
// Cell height used for a requested height of 0.
constexpr int32_t DefaultCellHeight = 16;
// Heights beyond this are taken as this (FreeType refuses larger sizes).
constexpr int32_t MaxHeight = 16384;
// Face asked for when the matched file of the requested one cannot be opened.
constexpr const char* LastResortFace = "sans-serif";

// Unicode code points of the bytes 0x80..0x9F in code page 1252; the other bytes are Latin-1.
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80 to 0x9F differ from Latin-1, so 0x80 gives entry 0, 0x20AC, while 0x41 or 0xE9 is
// already its own code point.
uint32_t CodePoint(uint8_t ch) {
    return (ch >= 0x80 && ch <= 0x9F) ? Cp1252High[ch - 0x80] : ch;
}

// The process's FreeType library and fontconfig configuration, made on first use and kept
// until the process ends.
struct FontSystem {
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    bool ready = false;
};

FontSystem& TheSystem() {
    static FontSystem system;
    return system;
}

// Fontconfig keeps blocks of the added folder that only destroying the configuration frees.
void SystemShutdown() {
    FontSystem& system = TheSystem();
    if (system.config != nullptr) FcConfigDestroy(system.config);
    // FT_Done_FreeType also destroys the faces still open in the library, so a PlatFont must not
    // be used or passed to FontDelete after this point.
    if (system.library != nullptr) FT_Done_FreeType(system.library);
    system = FontSystem();
}

FontSystem& System() {
    FontSystem& system = TheSystem();
    if (!system.ready) {
        // Set before the set-up is tried, so a failure is not tried again and the exit handler is
        // registered once. A failed part stays nullptr, which FontCreate checks before it uses
        // either one.
        system.ready = true;
        std::atexit(SystemShutdown);
        if (FT_Init_FreeType(&system.library) != 0) system.library = nullptr;
        system.config = FcInitLoadConfigAndFonts();
        if (system.config != nullptr)
            FcConfigAppFontAddDir(system.config, reinterpret_cast<const FcChar8*>(WineFontFolder));
    }
    return system;
}

// What fontconfig chose for a request.
struct FaceMatch {
    std::string file;
    int index = 0;
    std::vector<std::string> families;
    bool embolden = false; // the face lacks the asked-for weight; thicken the glyphs
};

// Builds a pattern from the request, lets fontconfig choose the nearest installed font and copies
// the answer into `out`. A family that is not installed still gives a match, so a true result says
// only that a file was named. FontCreate compares the families to learn whether it is the wanted
// one.
bool MatchFace(FcConfig* config, const FontSpec& spec, const std::string& face, FaceMatch& out) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    if (!face.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // FontSpec counts weights as OpenType does (400, 700) while fontconfig has its own scale, so
    // the number is converted, not passed on.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(spec.weight));
    FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Outline faces scale to any cell height, as the TrueType precision asks.
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // FcFontMatch expects both substitutions to have run: the first applies the configured rules
    // and aliases, the second fills in what the pattern still leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;

    // The strings read below belong to `match`, so they are copied into `out` before the pattern
    // is destroyed.
    FcChar8* text = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch;
    if (found) out.file = reinterpret_cast<const char*>(text);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    // A font can carry several family names, for example in different languages. All are kept so
    // that IsFamily can accept any of them.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &text) == FcResultMatch; ++i)
        out.families.emplace_back(reinterpret_cast<const char*>(text));
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
        out.embolden = embolden == FcTrue;
    FcPatternDestroy(match);
    return found;
}

int32_t RoundToInt(double value) {
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

// FontCreate fills this once; measuring and drawing then only read it. The struct owns `face`,
// whose single glyph slot is overwritten by each LoadGlyph call.
struct PlatFont {
    FT_Face face = nullptr;
    std::string family;
    bool fallback = false;
    bool embolden = false;
    bool underline = false;
    bool strikeOut = false;
    int32_t ascent = 0;
    int32_t cellHeight = 0;
    int32_t underlinePos = 0;  // pixels below the baseline of the line's top row
    int32_t strikeOutPos = 0;  // pixels above the baseline of the line's top row
    // SizeScalable derives this from the face; for bitmap-only faces it keeps the 1 set here.
    int32_t lineThickness = 1; // pixels
    // Whole-pixel advances indexed by the text byte. FontTextExtent and FontDrawText both use this
    // table, so the measured width and the drawn width agree.
    int32_t advances[256] = {};
};

namespace {

// Loads the hinted monochrome glyph of `ch` into the face's slot; the advance is in 26.6.
bool LoadGlyph(const PlatFont& font, uint8_t ch, bool render, FT_Pos& advance) {
    FT_UInt glyph = FT_Get_Char_Index(font.face, CodePoint(ch));
    if (FT_Load_Glyph(font.face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return false;
    FT_GlyphSlot slot = font.face->glyph;
    advance = slot->advance.x;
    // The outline must be thickened before it is rendered. In 26.6 units 64 is one pixel, so
    // strokes grow one pixel sideways, the height stays, and the advance grows by the same pixel
    // to keep the letters apart.
    if (font.embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        advance += 64;
    }
    // A glyph that comes from an embedded bitmap is already pixels, so only other formats are
    // rendered. Measuring passes `render` as false and skips this work.
    if (render && slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return false;
    return true;
}

// Sizes a scalable face by the cell-height rule and fills the vertical metrics.
void SizeScalable(PlatFont& font, int32_t height) {
    FT_Face face = font.face;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // The Windows ascent and descent of the OS/2 table define the cell; a face without that table
    // uses its general metrics, whose descender is negative below the baseline and so changes
    // sign.
    double winAscent = os2 ? os2->usWinAscent : face->ascender;
    double winDescent = os2 ? os2->usWinDescent : -face->descender;
    // The sum is a divisor below, so metrics that add up to nothing are replaced by one em of
    // ascent.
    if (winAscent + winDescent <= 0) winAscent = upem, winDescent = 0;

    if (height == 0) height = DefaultCellHeight;
    height = std::clamp(height, -MaxHeight, MaxHeight);
    // A positive height is shared out over ascent plus descent. With 2048 units per em, ascent
    // 1600 and descent 448, height 16 gives an em of 16 pixels; height -12 gives an em of 12
    // whatever the metrics are.
    double em =
        height > 0 ? height * upem / (winAscent + winDescent) : -static_cast<double>(height);
    // At 72 dpi a point equals a pixel, so the size is the em in 1/64 pixel. The lower bound of 64
    // keeps the em at one pixel or more.
    FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(64, std::lround(em * 64)), 72, 72);
    double scale = em / upem;
    font.ascent = RoundToInt(winAscent * scale);
    // For a positive height the descent is what the ascent leaves, so the cell is exactly as tall
    // as asked. In the example above 12.5 and 3.5 would round to 13 and 4, 17 in all; subtracting
    // gives 13 and 3.
    int32_t descent = height > 0 ? height - font.ascent : RoundToInt(winDescent * scale);
    font.cellHeight = font.ascent + descent;

    font.lineThickness = std::max(1, RoundToInt(face->underline_thickness * scale));
    // FreeType gives positions below the baseline as negative numbers, while this field counts
    // downwards, hence the sign change.
    font.underlinePos = RoundToInt(-face->underline_position * scale);
    double strike = (os2 && os2->yStrikeoutSize > 0) ? os2->yStrikeoutPosition : winAscent / 3;
    font.strikeOutPos = RoundToInt(strike * scale);
}

// Bitmap-only faces: the strike closest to the asked-for height.
void SizeFixed(PlatFont& font, int32_t height) {
    FT_Face face = font.face;
    // The sign of the height plays no part here, and on a tie the earlier strike stays. For
    // strikes of 10, 13 and 16 and a height of -12 the distances are 2, 1 and 4, so 13 is taken.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (std::abs(face->available_sizes[i].height - std::abs(height)) <
            std::abs(face->available_sizes[best].height - std::abs(height)))
            best = i;
    if (face->num_fixed_sizes > 0) FT_Select_Size(face, best);
    font.ascent = static_cast<int32_t>(face->size->metrics.ascender >> 6);
    // The descender is negative, so subtracting it adds: 704 and -192 in 26.6 units make 896, a
    // cell of 14 pixels with an ascent of 11.
    font.cellHeight =
        static_cast<int32_t>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    font.underlinePos = std::max(1, (font.cellHeight - font.ascent) / 2);
    font.strikeOutPos = font.ascent / 3;
}

bool IsFamily(const std::vector<std::string>& families, const std::string& wanted) {
    return std::any_of(families.begin(), families.end(), [&](const std::string& name) {
        return strcasecmp(name.c_str(), wanted.c_str()) == 0;
    });
}

} // namespace

PlatFont* FontCreate(const FontSpec& spec) {
    FontSystem& system = System();
    if (system.library == nullptr || system.config == nullptr) return nullptr;

    FT_Face face = nullptr;
    FaceMatch match;
    // The second round runs when the first finds no file or FreeType cannot open it. Starting
    // again with an empty match keeps the first round's families and embolden flag out of the
    // result.
    for (const std::string& name : {spec.face, std::string(LastResortFace)}) {
        match = FaceMatch();
        if (MatchFace(system.config, spec, name, match) &&
            FT_New_Face(system.library, match.file.c_str(), match.index, &face) == 0)
            break;
        face = nullptr;
    }
    if (face == nullptr) return nullptr;

    PlatFont* font = new PlatFont;
    font->face = face;
    font->family = match.families.empty() ? std::string(face->family_name ? face->family_name : "")
                                          : match.families.front();
    // Compared with the requested name, not the one that matched in the loop. An alias therefore
    // counts as a fallback too: asking for "Sans" and getting "DejaVu Sans" sets the flag.
    font->fallback = !IsFamily(match.families, spec.face);
    font->embolden = match.embolden;
    if (FT_IS_SCALABLE(face))
        SizeScalable(*font, spec.height);
    else
        SizeFixed(*font, spec.height);
    font->underline = spec.underline;
    font->strikeOut = spec.strikeOut;
    // The size and the embolden flag must be set by now, because both change the advances. Adding
    // 32 before the shift rounds to the nearest pixel: 480 (7.5 pixels) gives 8, 470 gives 7. A
    // glyph that cannot be loaded gets 0.
    for (int ch = 0; ch < 256; ++ch) {
        FT_Pos advance = 0;
        font->advances[ch] =
            LoadGlyph(*font, static_cast<uint8_t>(ch), false, advance) ? (advance + 32) >> 6 : 0;
    }
    return font;
}

void FontDelete(PlatFont*& font) {
    if (font == nullptr) return;
    FT_Done_Face(font->face);
    delete font;
    font = nullptr;
}

const std::string& FontFamily(const PlatFont& font) {
    return font.family;
}
bool FontIsFallback(const PlatFont& font) {
    return font.fallback;
}
int32_t FontAscent(const PlatFont& font) {
    return font.ascent;
}
int32_t FontCellHeight(const PlatFont& font) {
    return font.cellHeight;
}
int32_t FontAdvance(const PlatFont& font, uint8_t ch) {
    return font.advances[ch];
}

void FontTextExtent(const PlatFont& font, const std::string& text, int32_t& width,
                    int32_t& height) {
    width = 0;
    // The cast matters where char is signed: byte 0xE9 would otherwise be a negative index. Empty
    // text has width 0 but still the full cell height.
    for (char ch : text)
        width += font.advances[static_cast<uint8_t>(ch)];
    height = font.cellHeight;
}

MonoBitmap MonoBitmapCreate(int32_t width, int32_t height) {
    MonoBitmap bitmap;
    bitmap.width = std::max(0, width);
    bitmap.height = std::max(0, height);
    bitmap.bitsPerPixel = 1;
    // Width 16 gives 31 / 16 = 1 word, 2 bytes; width 17 gives 32 / 16 = 2 words, 4 bytes.
    bitmap.rowBytes = (bitmap.width + 15) / 16 * 2;
    bitmap.bits.assign(static_cast<size_t>(bitmap.rowBytes) * bitmap.height, 0);
    return bitmap;
}

void MonoBitmapFill(MonoBitmap& bitmap, bool white) {
    std::fill(bitmap.bits.begin(), bitmap.bits.end(), white ? 0xFF : 0x00);
}

int32_t MonoBitmapReadBits(const MonoBitmap& bitmap, uint8_t* dest, int32_t count) {
    int32_t n = std::clamp<int32_t>(count, 0, static_cast<int32_t>(bitmap.bits.size()));
    std::copy_n(bitmap.bits.begin(), n, dest);
    return n;
}

namespace {

void SetPixel(MonoBitmap& bitmap, int32_t x, int32_t y) {
    // This test does the clipping for glyphs and lines alike, so callers may pass coordinates
    // outside the bitmap.
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
    // Bits are only added, so overlapping glyphs do not erase each other. Pixel x = 10 is in byte
    // 1 under the mask 0x80 >> 2 = 0x20.
    bitmap.bits[static_cast<size_t>(y) * bitmap.rowBytes + x / 8] |= 0x80 >> (x % 8);
}

// Sets the pixels of the glyph slot's bitmap with its top-left corner at (left, top).
void BlitGlyph(MonoBitmap& bitmap, const FT_Bitmap& glyph, int32_t left, int32_t top) {
    for (uint32_t r = 0; r < glyph.rows; ++r) {
        // The pitch is signed; without the cast the product with the unsigned row number would
        // lose its sign.
        const uint8_t* row = glyph.buffer + static_cast<ptrdiff_t>(r) * glyph.pitch;
        for (uint32_t c = 0; c < glyph.width; ++c) {
            bool on = glyph.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c / 8] & (0x80 >> (c % 8)))
                                                             : row[c] >= 128;
            if (on) SetPixel(bitmap, left + static_cast<int32_t>(c), top + static_cast<int32_t>(r));
        }
    }
}

// A horizontal line of the font's line thickness whose top row is `top`, kept inside the cell.
void DrawLine(const PlatFont& font, MonoBitmap& bitmap, int32_t x, int32_t y, int32_t top,
              int32_t width) {
    // Keeps a low underline visible in a bitmap made from FontTextExtent. With y = 0, a cell of 16
    // and a thickness of 1, a top of 17 becomes 15.
    top = std::clamp(top, y, y + font.cellHeight - font.lineThickness);
    for (int32_t r = top; r < top + font.lineThickness; ++r)
        for (int32_t c = x; c < x + width; ++c)
            SetPixel(bitmap, c, r);
}

} // namespace

void FontDrawText(const PlatFont& font, MonoBitmap& bitmap, int32_t x, int32_t y,
                  const std::string& text) {
    int32_t baseline = y + font.ascent;
    int32_t pen = x;
    for (char ch : text) {
        uint8_t byte = static_cast<uint8_t>(ch);
        FT_Pos advance = 0;
        if (LoadGlyph(font, byte, true, advance)) {
            FT_GlyphSlot slot = font.face->glyph;
            // bitmap_top counts upwards from the baseline, so it is subtracted: baseline 13 and
            // bitmap_top 9 put the first glyph row at 4.
            BlitGlyph(bitmap, slot->bitmap, pen + slot->bitmap_left, baseline - slot->bitmap_top);
        }
        // The pen moves by the table and not by the advance just loaded, and does so even if the
        // glyph could not be drawn, so the text ends where FontTextExtent says.
        pen += font.advances[byte];
    }
    if (font.underline) DrawLine(font, bitmap, x, y, baseline + font.underlinePos, pen - x);
    if (font.strikeOut) DrawLine(font, bitmap, x, y, baseline - font.strikeOutPos, pen - x);
}
