// Pack fixtures for tests: raw records built byte by byte, so that a test can state exactly
// which field of which record is damaged, and pack files written from them.
#pragma once

#include <climits>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using PackBytes = std::vector<uint8_t>;

inline void PutLe32(PackBytes& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

// Marks a count field that follows the bytes given.
constexpr int32_t Auto = INT32_MIN;

// The fields of one raw record. By default a sound 8-bit record whose palette and pixel
// counts match the bytes given; any field can be overridden to damage it.
struct RawRecord {
    int32_t headerSize = 24;
    int32_t width = 4;
    int32_t height = 3;
    int32_t bitsPerPixel = 8;
    int32_t paletteSize = Auto;
    int32_t dataSize = Auto;
    PackBytes palette;
    PackBytes pixels;
};

// Pixels 0, 1, 2, ... plus `seed`, width x height x bytes per pixel of them.
inline PackBytes CountingPixels(int32_t width, int32_t height, int32_t bitsPerPixel, int seed) {
    PackBytes pixels(size_t(width) * size_t(height) * size_t((bitsPerPixel + 7) / 8));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + size_t(seed));
    return pixels;
}

inline RawRecord SoundRecord(int seed, int32_t width = 4, int32_t height = 3, int32_t bits = 8) {
    RawRecord r;
    r.width = width;
    r.height = height;
    r.bitsPerPixel = bits;
    r.pixels = CountingPixels(width, height, bits, seed);
    return r;
}

inline void AppendRecord(PackBytes& out, const RawRecord& r) {
    PutLe32(out, r.headerSize);
    PutLe32(out, r.width);
    PutLe32(out, r.height);
    PutLe32(out, r.bitsPerPixel);
    PutLe32(out, r.paletteSize != Auto ? r.paletteSize : int32_t(r.palette.size()));
    PutLe32(out, r.dataSize != Auto ? r.dataSize : int32_t(r.pixels.size()));
    out.insert(out.end(), r.palette.begin(), r.palette.end());
    out.insert(out.end(), r.pixels.begin(), r.pixels.end());
}

inline PackBytes MakePack(const std::vector<RawRecord>& records) {
    PackBytes out;
    for (const RawRecord& r : records)
        AppendRecord(out, r);
    return out;
}

// An 8-bit record whose pixel at (x, y) is fill(x, y).
template <class Fill> RawRecord PatternRecord(int32_t width, int32_t height, Fill fill) {
    RawRecord r;
    r.width = width;
    r.height = height;
    r.pixels.clear();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            r.pixels.push_back(uint8_t(fill(x, y)));
    return r;
}

// Writes `bytes` as the whole file at `path`; returns the path.
inline std::string WriteBytes(const std::string& path, const PackBytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

inline void WritePack(const std::string& path, const std::vector<RawRecord>& records) {
    WriteBytes(path, MakePack(records));
}

inline PackBytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return PackBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
