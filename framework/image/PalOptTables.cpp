// Fixed tables of the colour reduction: the noise dither matrix and the error diffusion tables.
#include "framework/image/PalOpt.h"

#include <cstring>

namespace {

// The first 16 values of rows 0 and 1 are fixed; everything else is a shuffle of what is left.
constexpr uint8_t Row0Start[16] = {0,   166, 93,  20,  69,  158, 28, 61,
                                   251, 93,  162, 206, 125, 190, 36, 130};
constexpr uint8_t Row1Start[16] = {121, 231, 146, 219, 190, 138, 210, 109,
                                   174, 16,  113, 28,  69,  146, 251, 53};

// 64-bit mixer with a fixed seed: the arrangement is the same on every machine and every run.
struct SplitMix {
    uint64_t state = 0x5646524C41544943ULL;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in 0..bound-1; rejection keeps it free of modulo bias.
    uint32_t Below(uint32_t bound) {
        const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        uint64_t v;
        do
            v = Next();
        while (v >= limit);
        return static_cast<uint32_t>(v % bound);
    }
};

// round(i x 255 / 63): i x 255 / 63 never ends in exactly one half, so adding 31 rounds it.
uint8_t NoiseLevel(int32_t i) {
    return static_cast<uint8_t>((i * 255 + 31) / 63);
}

struct NoiseMatrixData {
    QnoiseMatrix m;
    NoiseMatrixData() {
        int32_t left[256] = {};
        for (int32_t i = 0; i < ReduceLevels; ++i)
            left[NoiseLevel(i)] = NoiseMatrixSize * NoiseMatrixSize / ReduceLevels;
        std::memcpy(m[0], Row0Start, 16);
        std::memcpy(m[1], Row1Start, 16);
        for (int32_t x = 0; x < 16; ++x) {
            --left[Row0Start[x]];
            --left[Row1Start[x]];
        }
        // The remaining values in level order, shuffled with Fisher-Yates.
        uint8_t pool[NoiseMatrixSize * NoiseMatrixSize];
        int32_t n = 0;
        for (int32_t v = 0; v < 256; ++v)
            for (int32_t k = 0; k < left[v]; ++k)
                pool[n++] = static_cast<uint8_t>(v);
        SplitMix rng;
        for (int32_t i = n - 1; i > 0; --i) {
            const uint32_t j = rng.Below(static_cast<uint32_t>(i + 1));
            const uint8_t t = pool[i];
            pool[i] = pool[j];
            pool[j] = t;
        }
        int32_t next = 0;
        for (int32_t y = 0; y < NoiseMatrixSize; ++y)
            for (int32_t x = (y < 2 ? 16 : 0); x < NoiseMatrixSize; ++x)
                m[y][x] = pool[next++];
    }
};

// round(n / 16) with halves to even, for n >= 0.
int32_t RoundSixteenths(int32_t n) {
    int32_t q = n / 16;
    const int32_t rem = n % 16;
    if (rem > 8 || (rem == 8 && (q & 1))) ++q;
    return q;
}

} // namespace

const QnoiseMatrix& NoiseMatrix() {
    static const NoiseMatrixData data;
    return data.m;
}

void DiffuseTable(int32_t weight, QdiffuseTable& table) {
    // An error of 20 or more is taken as an edge rather than a shade: it spreads far less.
    for (int32_t e = 0; e <= 256; ++e) {
        int32_t t = 0;
        if (e <= 19)
            t = RoundSixteenths(weight * e);
        else if (e <= 38)
            t = RoundSixteenths(weight * (e - 19)) / 2;
        else if (e <= 57)
            t = RoundSixteenths(weight * (e - 38)) / 4;
        table.values[256 + e] = t;
        table.values[256 - e] = -t;
    }
}
