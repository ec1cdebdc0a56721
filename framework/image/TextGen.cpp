// Text rasteriser: monochrome glyphs from the font layer, expanded into palette indices.
#include "framework/image/TextGen.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/Trace.h"
#include "framework/runtime/TrackedResources.h"
#include "platform/Font.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Largest shadow offset, and largest outline width or height, in pixels.
constexpr int32_t MaxShadowOffset = 1024;
// TgOutline stamps the whole glyph picture once per cell of the edge, so this limit bounds its
// work: at 8 x 8 that is 17 x 17 = 289 stamps.
constexpr int32_t MaxOutline = 8;

// |value| limited to `limit`, without overflowing on the most negative value.
int32_t AbsLimited(int32_t value, int32_t limit) {
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    return static_cast<int32_t>(std::min<int64_t>(magnitude, limit));
}

// A new 8-bit picture of the given size with every pixel `index`.
void AllocFilled(Qimage& image, int32_t width, int32_t height, int32_t index) {
    ImgAlloc(image, width, height, 8);
    MemFill(image.data, image.size, static_cast<uint8_t>(index));
}

// `to` is released and takes over the picture in `from`, which ends up empty.
void MoveImage(Qimage& from, Qimage& to) {
    // The target is freed before the copy, so `from` and `to` must be different pictures; the same
    // one passed twice would lose its pixels.
    ImgFree(to);
    if (from.data != nullptr) ImgCopy(from, to);
    ImgFree(from);
}

// A drawing bitmap's width: the text width in whole 32-bit groups of pixels.
int32_t BitmapWidthFor(int32_t textWidth) {
    // Rounds up to whole bytes, then to groups of four bytes, and returns bits: a text 33 pixels
    // wide takes 5 bytes, rounded to 8, so 64.
    return ((textWidth + 7) / 8 + 3) / 4 * 4 * 8;
}

} // namespace

void TgDefaults(QtextParams& params) {
    params.FontName = "Arial";
    params.FontHeight = 16;
    params.FontStyle = 0;
    params.FontCharset = 1;
    params.OffsetX = 1;
    params.OffsetY = 1;
    params.BackIndex = 0;
    params.TextIndex = 1;
    params.EdgeIndex = 2;
    params.Effect = TgPlain;
    params.BackColour = 0xFFFFFF;
    params.TextColour = 0;
    params.EdgeColour = 0x808080;
    params.AutoBack = true;
    params.OutWidth = 0;
    params.OutHeight = 0;
    params.TextWidth = 0;
    params.TextHeight = 0;
}

// Builds the result in two private pictures and touches `image` only in the last step, so an early
// return keeps the caller's pixels. TgRasterise comes first because both effects read its glyph
// picture.
void TgRender(Qimage& image, const std::string& text, QtextParams& params) {
    QownedImage heldGlyphs, heldEffect;
    Qimage& glyphs = heldGlyphs.img;
    Qimage& effect = heldEffect.img;
    GuardedRun([&] {
        params.OutWidth = 0;
        params.OutHeight = 0;
        if (text.empty()) return;
        if (params.AutoBack) {
            params.BackIndex = 0;
            // Ends after at most two steps, since only two values can be taken: TextIndex 0 and
            // EdgeIndex 1 give 2. The choice must precede TgRasterise, which writes BackIndex into
            // the pixels.
            while (params.BackIndex == params.TextIndex || params.BackIndex == params.EdgeIndex)
                ++params.BackIndex;
        }
        TgRasterise(glyphs, text, params);
        if (glyphs.data == nullptr) return; // nothing could be drawn: keep the caller's picture
        Qimage* result = &glyphs;
        if (params.Effect == TgDropShadow || params.Effect == TgOutlined) {
            if (params.Effect == TgDropShadow)
                TgShadow(effect, glyphs, params);
            else
                TgOutline(effect, glyphs, params);
            ImgFree(glyphs);
            result = &effect;
        }
        // Read before MoveImage, which leaves `*result` empty.
        params.OutWidth = result->width;
        params.OutHeight = result->height;
        TgSetPalette(*result, params);
        MoveImage(*result, image);
    });
}

void TgRasterise(Qimage& image, const std::string& text, QtextParams& params) {
    // Declared outside the try block so that FontDelete at the end sees it on each way out,
    // whether the work finished, returned early or threw.
    PlatFont* font = nullptr;
    try {
        GuardedRun([&] {
            FontSpec spec;
            spec.face = params.FontName.substr(0, TgMaxFontName);
            spec.height = params.FontHeight;
            spec.weight = HasFlag(params.FontStyle, TgBold) ? 700 : 400;
            spec.italic = HasFlag(params.FontStyle, TgItalic);
            spec.underline = HasFlag(params.FontStyle, TgUnderline);
            spec.strikeOut = HasFlag(params.FontStyle, TgStrikeOut);
            spec.charset = params.FontCharset;
            font = FontCreate(spec);
            if (font == nullptr) return;

            FontTextExtent(*font, text, params.TextWidth, params.TextHeight);
            // A text no picture can hold is not drawn (nor its bitmap made).
            if (params.TextWidth < 1 || params.TextWidth > ImgMaxExtent || params.TextHeight < 1 ||
                params.TextHeight > ImgMaxExtent)
                return;
            const int32_t bitmapWidth = BitmapWidthFor(params.TextWidth);
            MonoBitmap bitmap = MonoBitmapCreate(bitmapWidth, params.TextHeight);
            MonoBitmapFill(bitmap, false);
            FontDrawText(*font, bitmap, 0, 0, text);

            if (bitmap.bitsPerPixel != 1) {
                TraceLine(std::to_string(bitmap.bitsPerPixel) + "-bit DC");
                return;
            }
            const int32_t rows = bitmap.height;
            const int32_t rowBytes = (bitmapWidth / 8 + 3) / 4 * 4;
            std::vector<uint8_t> buffer(static_cast<size_t>(rowBytes) * rows);
            MonoBitmapReadBits(bitmap, buffer.data(), static_cast<int32_t>(buffer.size()));
            // Allocated only once the bits have been read, so the early returns above leave
            // `image` as it was passed in; TgRender recognises that by the null data.
            ImgAlloc(image, params.TextWidth, rows, 8);
            TgExpandBits(params.BackIndex, params.TextIndex, rows, params.TextWidth, bitmapWidth,
                         image.data, buffer.data());
            TgSetPalette(image, params);
        });
    } catch (...) {
        // A text that cannot be drawn leaves the picture without glyphs; the show goes on.
    }
    FontDelete(font);
}

void TgShadow(Qimage& out, Qimage& glyphs, const QtextParams& params) {
    GuardedRun([&] {
        // Clamped before std::abs, which is undefined for the most negative int32_t; the clamp
        // also limits how far the picture outgrows the glyphs.
        const int32_t dx = LimitInt(params.OffsetX, -MaxShadowOffset, MaxShadowOffset);
        const int32_t dy = LimitInt(params.OffsetY, -MaxShadowOffset, MaxShadowOffset);
        AllocFilled(out, std::abs(dx) + glyphs.width, std::abs(dy) + glyphs.height,
                    params.BackIndex);
        // A negative offset moves the glyphs instead of the shadow: with dx -3 and glyphs 40 wide,
        // the picture is 43 wide, the shadow starts at column 0 and the text at 3. The shadow goes
        // first so that the text covers it.
        TgStamp(out, glyphs, std::max(dx, 0), std::max(dy, 0), params.TextIndex, params.EdgeIndex);
        ImgPaste(glyphs, out, std::max(-dx, 0), std::max(-dy, 0),
                 static_cast<uint32_t>(params.BackIndex));
    });
}

void TgOutline(Qimage& out, Qimage& glyphs, const QtextParams& params) {
    GuardedRun([&] {
        const int32_t ox = AbsLimited(params.OffsetX, MaxOutline);
        const int32_t oy = AbsLimited(params.OffsetY, MaxOutline);
        AllocFilled(out, glyphs.width + 2 * ox, glyphs.height + 2 * oy, params.BackIndex);
        // Stamps the glyph shape at each offset from 0 to twice the edge; together the stamps form
        // the text grown on all sides. With ox 2 and oy 1 that is 5 x 3 = 15 stamps, and the
        // glyphs then go in the middle, at (2, 1).
        for (int32_t i = 0; i <= 2 * oy; ++i)
            for (int32_t j = 0; j <= 2 * ox; ++j)
                TgStamp(out, glyphs, j, i, params.TextIndex, params.EdgeIndex);
        ImgPaste(glyphs, out, ox, oy, static_cast<uint32_t>(params.BackIndex));
    });
}

void TgStamp(Qimage& dest, const Qimage& source, int32_t x, int32_t y, int32_t match,
             int32_t value) {
    if (dest.bitsPerPixel != 8 || source.bitsPerPixel != 8) return;
    if (dest.data == nullptr || source.data == nullptr) return;
    // 64-bit corners: a far-off position must not wrap around.
    const int64_t left = std::max<int64_t>(0, x);
    const int64_t top = std::max<int64_t>(0, y);
    // An inclusive last column: with x -3, a source 10 wide and a dest 20 wide, left is 0 and
    // right is 6, so 7 columns are visited, starting at source column 3.
    const int64_t right = std::min<int64_t>(dest.width - 1, int64_t{x} + source.width - 1);
    const int64_t bottom = std::min<int64_t>(dest.height - 1, int64_t{y} + source.height - 1);
    if (right <= left || bottom <= top) return;

    const uint8_t key = static_cast<uint8_t>(match);
    const uint8_t ink = static_cast<uint8_t>(value);
    const int64_t width = right - left + 1;
    for (int64_t r = top; r <= bottom; ++r) {
        const uint8_t* from = source.data + (r - y) * source.width + (left - x);
        uint8_t* to = dest.data + r * dest.width + left;
        for (int64_t c = 0; c < width; ++c)
            if (from[c] == key) to[c] = ink;
    }
}

void TgExpandBits(int32_t back, int32_t fore, int32_t rows, int32_t columns, int32_t rowBits,
                  uint8_t* dest, const uint8_t* bits) {
    const uint8_t backByte = static_cast<uint8_t>(back);
    const uint8_t foreByte = static_cast<uint8_t>(fore);
    // Whole bytes of a source row past its last used one: 10 columns in 32 bits use 2 bytes and
    // skip 2, which makes the step of 4 below.
    const int32_t skip = (rowBits - columns) / 8;
    for (int32_t r = 0; r < rows; ++r) {
        // Pixel 10 is tested in byte 1 with mask 0x20. `dest` runs on without row padding and
        // needs rows x columns bytes.
        for (int32_t c = 0; c < columns; ++c)
            *dest++ = (bits[c / 8] & (0x80 >> (c % 8))) ? foreByte : backByte;
        bits += (columns + 7) / 8 + skip;
    }
}

void TgSetPalette(Qimage& image, const QtextParams& params) {
    // The order decides when indices coincide: the later write wins, so with TextIndex equal to
    // EdgeIndex the entry ends up with EdgeColour.
    TgPutColour(image.palette, params.BackIndex, params.BackColour);
    TgPutColour(image.palette, params.TextIndex, params.TextColour);
    TgPutColour(image.palette, params.EdgeIndex, params.EdgeColour);
}

void TgPutColour(Qpalette& palette, int32_t index, uint32_t colour) {
    if (index < 0 || index > 255) return;
    uint8_t red, green, blue;
    ImgColourBytes(colour, red, green, blue);
    palette[index][0] = blue;
    palette[index][1] = green;
    palette[index][2] = red;
}
