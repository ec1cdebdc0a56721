// Font: the font rasteriser behind the text rasteriser, on FreeType with fontconfig.
//
// It offers what a monochrome text renderer needs: a font made from a face name, a cell
// height, a weight and style bits; the extent of a string; a 1-bit bitmap whose rows are
// padded to 16-bit words and read most significant bit first; drawing a string into it in
// white (set bits) on black (clear bits). Glyphs are rendered without anti-aliasing.
//
// Main types: FontSpec (what the caller asks for), PlatFont (an opened face, opaque),
// MonoBitmap (the 1-bit drawing surface).
//
//   FontSpec spec{"Tahoma", 12, 700, false, false, false, 1};
//   PlatFont* font = FontCreate(spec);      // falls back to another face, never to nothing
//   int32_t w, h;
//   FontTextExtent(*font, "Text", w, h);    // pixels; h is the cell height
//   MonoBitmap bm = MonoBitmapCreate(w, h);  // all black
//   FontDrawText(*font, bm, 0, 0, "Text");
//   FontDelete(font);
//
// Heights follow the old Windows rule: a positive height is the cell height (ascent plus
// descent), a negative one the em height, 0 a default size; sizes stop at 16384 pixels.
// Texts are bytes of the Windows Latin-1 code page (1252). Faces are matched by fontconfig,
// which is also told about the Windows-compatible fonts in /usr/share/wine/fonts; a face that
// is not installed is replaced by fontconfig's best match, which FontIsFallback reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontSpec {
    std::string face;
    int32_t height; // > 0 cell height, < 0 em height, 0 default; pixels
    int32_t weight; // 400 normal, 700 bold
    bool italic;
    bool underline;
    bool strikeOut;
    int32_t charset; // character set number; the byte texts are always read as code page 1252
};

struct PlatFont;

// Opens the best face for `spec`; nullptr only when the system has no usable font at all.
PlatFont* FontCreate(const FontSpec& spec);
// Releases the font and sets the variable to nullptr.
void FontDelete(PlatFont*& font);

// Family name of the face actually used.
const std::string& FontFamily(const PlatFont& font);
// True when the face used is not of the family asked for.
bool FontIsFallback(const PlatFont& font);
// Pixels above the baseline, and the cell height (ascent plus descent).
int32_t FontAscent(const PlatFont& font);
int32_t FontCellHeight(const PlatFont& font);
// Horizontal advance of one character in whole pixels.
int32_t FontAdvance(const PlatFont& font, uint8_t ch);
// Width (the sum of the advances) and height (the cell height) of `text`, in pixels.
void FontTextExtent(const PlatFont& font, const std::string& text, int32_t& width, int32_t& height);

// A 1-bit bitmap; a set bit is white. Row r starts at byte r x rowBytes, pixel x of a row is
// bit 7 - x % 8 of byte x / 8, and rowBytes is the width rounded up to whole 16-bit words.
struct MonoBitmap {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel; // always 1
    int32_t rowBytes;
    std::vector<uint8_t> bits;
};

// A black bitmap; sizes below 0 count as 0.
MonoBitmap MonoBitmapCreate(int32_t width, int32_t height);
void MonoBitmapFill(MonoBitmap& bitmap, bool white);
// Copies up to `count` bytes of the rows into `dest`; returns the number of bytes copied.
int32_t MonoBitmapReadBits(const MonoBitmap& bitmap, uint8_t* dest, int32_t count);
// Draws `text` with its cell's top-left corner at (x, y): glyph pixels, underline and
// strike-out become set bits, everything outside the bitmap is clipped.
void FontDrawText(const PlatFont& font, MonoBitmap& bitmap, int32_t x, int32_t y,
                  const std::string& text);
