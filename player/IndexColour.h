// IndexColour: the palette look-up that turns the show's index screen into an image's pixels,
// the one loop a frame of the show spends its time in.
//
// A table maps the 256 indices to the image's pixel values (16 or 32 bits each). Each palette
// step changes the table, and every pixel shown takes its new colour from it, except where
// nothing can change: the unit keeps, per index row, the columns outside which the row holds
// only index 0 (the bars around a fitted picture, the black edges of a reveal), and while
// entry 0's pixel value stays as it was those are left alone, on the image and on the screen. A
// table equal to the one in use colours nothing at all.
//
//   IndexColour colour;
//   colour.Reset(width, height);                       // a new index screen: all rows whole
//   PaletteTable(palette, table, pixelOf);             // a palette's table in the image's pixels
//   colour.Rows(index, image, top, rows);              // index rows changed
//   if (colour.SetTable(table)) colour.Palette(index, image);   // a palette step
//   // each returns the rectangle of the image it wrote, for the caller to show
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>
#include <vector>

// A colour as 0x00RRGGBB, the pixels of a Wayland buffer.
inline uint32_t RgbPixel(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

// The table for `palette` (blue, green, red per entry): entry i's pixel value is
// pixelOf(red, green, blue), the image's own value for that colour.
template <typename PixelOf>
void PaletteTable(const Qpalette& palette, uint32_t (&table)[256], PixelOf pixelOf) {
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(&palette);
    for (int i = 0; i < 256; ++i)
        table[i] = uint32_t(pixelOf(entries[3 * i + 2], entries[3 * i + 1], entries[3 * i]));
}

// An image to colour into: `pixels` points at its first row, `pitch` bytes a row,
// `bytesPerPixel` 2 or 4.
struct QcolourImage {
    uint8_t* pixels;
    int32_t pitch;
    int32_t bytesPerPixel;
};

// Columns left..left+width-1 of rows top..top+height-1; empty when width or height is 0.
struct QcolourRect {
    int32_t Left, Top, Width, Height;
};

class IndexColour {
  public:
    // For an index screen of width x height pixels (pitch = width); nothing known of it yet.
    void Reset(int32_t width, int32_t height);
    // A new table, entry i -> pixel value; false when it equals the one in use (nothing to
    // colour).
    bool SetTable(const uint32_t (&table)[256]);
    // Index rows top..top+rows-1 changed: they are coloured whole with the table in use.
    QcolourRect Rows(const uint8_t* index, const QcolourImage& image, int32_t top, int32_t rows);
    // After SetTable: everything whose colour the new table changes.
    QcolourRect Palette(const uint8_t* index, const QcolourImage& image);

  private:
    struct Span {
        int32_t First, End; // columns with a non-zero index lie in First..End-1
    };
    void Scan(const uint8_t* index, int32_t top, int32_t rows);
    QcolourRect Colour(const uint8_t* index, const QcolourImage& image, int32_t top, int32_t rows,
                       bool whole);

    int32_t width = 0, height = 0;
    std::vector<Span> spans; // one per row
    uint32_t table[256] = {};
    bool zeroChanged = true; // entry 0's value changed since the rows were coloured whole
};

// Pixels `from[0..count-1]` through `table` into `to`; the look-up itself. With `stream` (for
// an image larger than the cache) the stores go past the cache: ColourDone, after the last run,
// makes them visible to whoever reads the image next.
void ColourRun32(const uint8_t* from, uint32_t* to, int32_t count, const uint32_t* table,
                 bool stream);
void ColourRun16(const uint8_t* from, uint16_t* to, int32_t count, const uint32_t* table);
void ColourDone();
