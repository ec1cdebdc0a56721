// TextGen: turns a line of text into an 8-bit picture of palette indices.
//
// The glyphs come from the platform's font rasteriser (platform/Font.h) in monochrome and are
// expanded into two indices, background and text; a third index draws a drop shadow or an
// outline around them with plain index operations. The caller picks font, indices, colours
// and effect in a QtextParams record and gets back the picture and its measurements.
//
//   QtextParams params;
//   TgDefaults(params);
//   params.FontName = "Tahoma";
//   params.Effect = 2;                       // outline
//   Qimage text;
//   ImgClear(text);
//   TgRender(text, "Hello", params);         // text is OutWidth x OutHeight, 8 bits
//   ImgFree(text);
//
// Indices are expected in 0..255; colours have red in the low byte, then green, then blue.
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>
#include <string>

// Longest face name the font is asked for.
constexpr size_t TgMaxFontName = 64;

enum TgStyle : int32_t { TgBold = 1, TgItalic = 2, TgUnderline = 4, TgStrikeOut = 8 };
enum TgEffect : int32_t { TgPlain = 0, TgDropShadow = 1, TgOutlined = 2 };

// Parameters of a rendering, and its results (the last four fields).
struct QtextParams {
    std::string FontName; // face name; only the first TgMaxFontName characters are used
    int32_t FontHeight;   // character cell height in pixels
    int32_t FontStyle;    // TgStyle bits
    int32_t FontCharset;  // character set number handed to the font rasteriser
    int32_t OffsetX;      // shadow offset, or outline width, in pixels
    int32_t OffsetY;      // shadow offset, or outline height, in pixels
    int32_t BackIndex;
    int32_t TextIndex;
    int32_t EdgeIndex; // shadow or outline
    int32_t Effect;    // TgEffect; any other value draws plain text
    uint32_t BackColour;
    uint32_t TextColour;
    uint32_t EdgeColour;
    bool AutoBack;     // pick BackIndex as the lowest index that is neither TextIndex nor EdgeIndex
    int32_t OutWidth;  // result: finished picture width
    int32_t OutHeight; // result: finished picture height
    int32_t TextWidth; // result: measured text width
    int32_t TextHeight; // result: measured text height (the font's cell height)
};

// "Arial" 16, plain, black text on white with a grey edge, AutoBack on.
void TgDefaults(QtextParams& params);
// Guarded. The whole job: glyphs, effect, palette. The finished picture replaces `image` and
// the result fields are set. An empty text, or one the font layer cannot draw, leaves `image`
// untouched and the sizes 0.
void TgRender(Qimage& image, const std::string& text, QtextParams& params);
// Glyphs only: `image` becomes TextWidth x TextHeight, 8 bits, BackIndex and TextIndex pixels.
// Failures are swallowed; `image` may then stay without pixels.
void TgRasterise(Qimage& image, const std::string& text, QtextParams& params);
// Guarded; `glyphs` is an 8-bit picture with pixels, as TgRasterise makes it.
// `out` receives the glyphs over their shadow, shifted by (OffsetX, OffsetY).
void TgShadow(Qimage& out, Qimage& glyphs, const QtextParams& params);
// Guarded; `glyphs` as for TgShadow. `out` receives the glyphs grown by an edge of
// |OffsetX| x |OffsetY| pixels (each at most 8).
void TgOutline(Qimage& out, Qimage& glyphs, const QtextParams& params);
// Where `source`, placed at (x, y) on `dest`, holds `match`, `dest` gets `value`. Both must be
// 8-bit. The overlap is taken as between half-open rectangles whose far corners are the last
// pixels, then walked inclusively: an overlap one column wide or one row high is skipped.
void TgStamp(Qimage& dest, const Qimage& source, int32_t x, int32_t y, int32_t match,
             int32_t value);
// Expands `rows` rows of 1-bit data, most significant bit first, into one byte per pixel:
// `fore` for a set bit, `back` for a clear one. `columns` pixels per row are written; a source
// row takes rowBits / 8 bytes (rowBits a multiple of 8, at least columns).
void TgExpandBits(int32_t back, int32_t fore, int32_t rows, int32_t columns, int32_t rowBits,
                  uint8_t* dest, const uint8_t* bits);
// Palette entries BackIndex, TextIndex, EdgeIndex, in that order, get their colours.
void TgSetPalette(Qimage& image, const QtextParams& params);
// Writes `colour` as blue, green, red at `index`; an index outside 0..255 is ignored.
void TgPutColour(Qpalette& palette, int32_t index, uint32_t colour);
