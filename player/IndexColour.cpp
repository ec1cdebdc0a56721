#include "player/IndexColour.h"

#include <algorithm>
#include <cstring>

namespace {

// Eight indices are read as one word and looked up in turn: fewer loads than a byte at a time,
// and no dependency between the eight.
template <typename Pixel>
inline void ColourRun(const uint8_t* from, Pixel* to, int32_t count, const uint32_t* table) {
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, from + x, sizeof eight);
        to[x + 0] = Pixel(table[eight & 255]);
        to[x + 1] = Pixel(table[(eight >> 8) & 255]);
        to[x + 2] = Pixel(table[(eight >> 16) & 255]);
        to[x + 3] = Pixel(table[(eight >> 24) & 255]);
        to[x + 4] = Pixel(table[(eight >> 32) & 255]);
        to[x + 5] = Pixel(table[(eight >> 40) & 255]);
        to[x + 6] = Pixel(table[(eight >> 48) & 255]);
        to[x + 7] = Pixel(table[eight >> 56]);
    }
    for (; x < count; ++x)
        to[x] = Pixel(table[from[x]]);
}

} // namespace

void ColourRun32(const uint8_t* from, uint32_t* to, int32_t count, const uint32_t* table) {
    ColourRun(from, to, count, table);
}

void ColourRun16(const uint8_t* from, uint16_t* to, int32_t count, const uint32_t* table) {
    ColourRun(from, to, count, table);
}

void IndexColour::Reset(int32_t newWidth, int32_t newHeight) {
    width = newWidth;
    height = newHeight;
    spans.assign(size_t(std::max(height, 0)), Span{0, width});
    zeroChanged = true;
}

bool IndexColour::SetTable(const uint32_t (&next)[256]) {
    if (std::memcmp(table, next, sizeof table) == 0) return false;
    if (next[0] != table[0]) zeroChanged = true;
    std::memcpy(table, next, sizeof table);
    return true;
}

void IndexColour::Scan(const uint8_t* index, int32_t top, int32_t rows) {
    const uint8_t* row = index + size_t(top) * size_t(width);
    for (int32_t y = top; y < top + rows; ++y, row += width) {
        int32_t first = 0, end = width;
        while (first < end && row[first] == 0)
            ++first;
        while (end > first && row[end - 1] == 0)
            --end;
        spans[size_t(y)] = Span{first, end};
    }
}

QcolourRect IndexColour::Rows(const uint8_t* index, const QcolourImage& image, int32_t top,
                              int32_t rows) {
    top = std::max(top, 0);
    rows = std::min(rows, height - top);
    if (rows <= 0) return {0, 0, 0, 0};
    Scan(index, top, rows);
    return Colour(index, image, top, rows, true);
}

QcolourRect IndexColour::Palette(const uint8_t* index, const QcolourImage& image) {
    const bool whole = zeroChanged;
    zeroChanged = false;
    return Colour(index, image, 0, height, whole);
}

QcolourRect IndexColour::Colour(const uint8_t* index, const QcolourImage& image, int32_t top,
                                int32_t rows, bool whole) {
    int32_t left = width, right = 0, first = -1, last = -1;
    const uint8_t* from = index + size_t(top) * size_t(width);
    uint8_t* to = image.pixels + size_t(top) * size_t(image.pitch);
    for (int32_t y = top; y < top + rows; ++y, from += width, to += image.pitch) {
        const Span span = whole ? Span{0, width} : spans[size_t(y)];
        if (span.End <= span.First) continue;
        if (image.bytesPerPixel == 4)
            ColourRun32(from + span.First, reinterpret_cast<uint32_t*>(to) + span.First,
                        span.End - span.First, table);
        else
            ColourRun16(from + span.First, reinterpret_cast<uint16_t*>(to) + span.First,
                        span.End - span.First, table);
        left = std::min(left, span.First);
        right = std::max(right, span.End);
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return {0, 0, 0, 0};
    return {left, first, right - left, last - first + 1};
}
