// Small pack files written byte by byte for the player's tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// WritePack takes the palette and pixel counts from these vectors, not from width, height and
// bits, so a record whose fields disagree is written as it stands.
struct PackRecord {
    int32_t headerSize = 24;
    int32_t width = 640;
    int32_t height = 480;
    int32_t bits = 8;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> pixels;
};

// An 8-bit record whose pixel at (x, y) is fill(x, y).
template <class Fill> PackRecord PatternRecord(int32_t width, int32_t height, Fill fill) {
    PackRecord r;
    r.width = width;
    r.height = height;
    // Rows go in one after another without padding, and each result keeps its low byte only: 256
    // is stored as 0.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            r.pixels.push_back(uint8_t(fill(x, y)));
    return r;
}

inline void WritePack(const std::string& path, const std::vector<PackRecord>& records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Shifting fixes the order as low byte first on any host: 640 becomes 80 02 00 00.
    auto put = [&](int32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        out.write(reinterpret_cast<const char*>(b), 4);
    };
    for (const PackRecord& r : records) {
        put(r.headerSize);
        put(r.width);
        put(r.height);
        put(r.bits);
        // Both counts are in bytes, and must precede the data they measure.
        put(int32_t(r.palette.size()));
        put(int32_t(r.pixels.size()));
        out.write(reinterpret_cast<const char*>(r.palette.data()),
                  std::streamsize(r.palette.size()));
        out.write(reinterpret_cast<const char*>(r.pixels.data()), std::streamsize(r.pixels.size()));
    }
}
