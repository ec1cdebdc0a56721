// RateOverlay: the frame rate that --fps shows, drawn onto a presenter's output after colouring,
// so that the palette animation never colours it.
//
// The text ("58.8 fps") is set in a 3 x 5 pixel font, each font pixel 2 x 2 output pixels, in
// the bottom-left corner of the output. Each presenter draws it into the output rows it
// has just produced, with the fixed colours its output has: on a true-colour image white on a
// black box; on an 8-bit output whose whole palette moves, in index 0, which the animation keeps
// black.
//
//   RateDraw(output, pitch, width, height, text, ink, &paper, top, rows);   // paper nullptr: none
#pragma once

#include <cstdint>
#include <string>

// Where the text sits on the output, in output pixels; width 0 for an empty text.
struct QrateBox {
    int32_t Left, Top, Width, Height;
};
// On an output of width x height pixels.
QrateBox RateBox(int32_t width, int32_t height, const std::string& text);
// True when (x, y) of the box (0, 0 its top-left corner) is a glyph pixel of `text`.
bool RateInk(const std::string& text, int32_t x, int32_t y);

// Draws `text` into output rows top..top+rows-1 of `output` (width x height pixels, `pitch`
// pixels a row): `ink` on the glyph pixels, `*paper` on the rest of the box unless paper is null.
template <typename Pixel>
void RateDraw(Pixel* output, int32_t pitch, int32_t width, int32_t height, const std::string& text,
              Pixel ink, const Pixel* paper, int32_t top, int32_t rows) {
    const QrateBox box = RateBox(width, height, text);
    if (box.Width <= 0) return;
    const int32_t from = top > box.Top ? top : box.Top;
    const int32_t to = top + rows < box.Top + box.Height ? top + rows : box.Top + box.Height;
    for (int32_t y = from; y < to; ++y) {
        Pixel* row = output + int64_t(y) * pitch + box.Left;
        for (int32_t x = 0; x < box.Width; ++x) {
            if (RateInk(text, x, y - box.Top))
                row[x] = ink;
            else if (paper != nullptr)
                row[x] = *paper;
        }
    }
}
