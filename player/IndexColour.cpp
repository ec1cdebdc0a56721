#include "player/IndexColour.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Eight indices are read as one word and looked up in turn: fewer loads than a byte at a time,
// and no dependency between the eight.
template <typename Pixel>
inline void ColourPlain(const uint8_t* from, Pixel* to, int32_t count, const uint32_t* table) {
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

// The pixels up to the first one on a 16-byte boundary, for the streaming stores below.
int32_t HeadTo16(const uint32_t* to, int32_t count) {
    const uintptr_t misaligned = reinterpret_cast<uintptr_t>(to) & 15;
    if (misaligned % 4 != 0) return count; // never aligned: all plain
    const int32_t head = misaligned == 0 ? 0 : int32_t((16 - misaligned) / 4);
    return head < count ? head : count;
}

// The image size from which its stores are streamed (see ColourRun32): a last-level cache's.
constexpr int64_t StreamBytes = int64_t(24) << 20;

} // namespace

#if defined(__SSE2__)
// Streaming stores write the image without first reading each of its lines into the cache. That
// pays only for an image larger than the cache, whose lines the X server or SDL, which read it
// next, would find in memory anyway: for a smaller one they are still in the cache after plain
// stores, and reading it from there is faster (bench_present: at 1920 x 1080 plain stores cost
// the X server half as much; at 3840 x 2160 streaming halves the player's look-up).
void ColourRun32(const uint8_t* from, uint32_t* to, int32_t count, const uint32_t* table,
                 bool stream) {
    const int32_t head = stream ? HeadTo16(to, count) : count;
    ColourPlain(from, to, head, table);
    int32_t x = head;
    for (; x + 8 <= count; x += 8) {
        uint64_t e;
        std::memcpy(&e, from + x, sizeof e);
        const __m128i low = _mm_set_epi32(int(table[(e >> 24) & 255]), int(table[(e >> 16) & 255]),
                                          int(table[(e >> 8) & 255]), int(table[e & 255]));
        const __m128i high =
            _mm_set_epi32(int(table[e >> 56]), int(table[(e >> 48) & 255]),
                          int(table[(e >> 40) & 255]), int(table[(e >> 32) & 255]));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x), low);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x + 4), high);
    }
    ColourPlain(from + x, to + x, count - x, table);
}

void ColourDone() {
    _mm_sfence();
}
#else
void ColourRun32(const uint8_t* from, uint32_t* to, int32_t count, const uint32_t* table, bool) {
    ColourPlain(from, to, count, table);
}

void ColourDone() {}
#endif

void ColourRun16(const uint8_t* from, uint16_t* to, int32_t count, const uint32_t* table) {
    ColourPlain(from, to, count, table);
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
    const bool stream = int64_t(image.pitch) * height > StreamBytes;
    const uint8_t* from = index + size_t(top) * size_t(width);
    uint8_t* to = image.pixels + size_t(top) * size_t(image.pitch);
    for (int32_t y = top; y < top + rows; ++y, from += width, to += image.pitch) {
        const Span span = whole ? Span{0, width} : spans[size_t(y)];
        if (span.End <= span.First) continue;
        if (image.bytesPerPixel == 4)
            ColourRun32(from + span.First, reinterpret_cast<uint32_t*>(to) + span.First,
                        span.End - span.First, table, stream);
        else
            ColourRun16(from + span.First, reinterpret_cast<uint16_t*>(to) + span.First,
                        span.End - span.First, table);
        left = std::min(left, span.First);
        right = std::max(right, span.End);
        if (first < 0) first = y;
        last = y;
    }
    ColourDone();
    if (first < 0) return {0, 0, 0, 0};
    return {left, first, right - left, last - first + 1};
}
