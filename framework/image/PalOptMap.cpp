// Colour reduction, second half: the nearest-entry search and the three mappings of pixels to
// the built palette (plain, noise dither, error diffusion).
#include "framework/image/PalOpt.h"

#include <algorithm>
#include <cstring>

namespace {

// Cell of an 8-bit colour, from the red, green and blue bytes.
inline int32_t CellOf(int32_t r, int32_t g, int32_t b) {
    return (r >> 2) | (g >> 2) << 6 | (b >> 2) << 12;
}

inline int32_t Clamp255(int32_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The cell's palette index; a cell no pixel was counted in gets the nearest entry to this exact
// colour, once, and keeps it for every later colour that falls into it.
//
// Dithered colours land all over the cell table, and at 1 MB it does not stay in the cache. The
// lookups therefore go to a half-size copy (-1 for an empty cell, else the index); a cell found
// empty is filled in both.
class CellLookup {
  public:
    explicit CellLookup(QreduceWork& w) : work(w) {
        ReduceNearestIndex(w, index);
        for (int32_t c = 0; c < ReduceCells; ++c)
            copy[c] = static_cast<int16_t>(w.cells[c] == -1 ? -1 : w.cells[c] & 255);
    }

    int32_t operator()(int32_t r, int32_t g, int32_t b) {
        const int32_t c = CellOf(r, g, b);
        if (copy[c] < 0) {
            const int32_t k = ReduceNearest(index, r, g, b);
            work.cells[c] = k;
            copy[c] = static_cast<int16_t>(k);
        }
        return copy[c];
    }

  private:
    QreduceWork& work;
    QnearestIndex index;
    // One mapping at a time, like the work area; static keeps 512 KB off the stack.
    static int16_t copy[ReduceCells];
};
int16_t CellLookup::copy[ReduceCells];

void MapIndexed(const QreduceWork& work, const Qimage& src, uint8_t* out, int64_t pixels) {
    uint8_t table[256];
    for (int32_t i = 0; i < 256; ++i) {
        const uint8_t* e = src.palette[i];
        table[i] = static_cast<uint8_t>(work.cells[CellOf(e[2], e[1], e[0])]);
    }
    const uint8_t* in = src.data;
    for (int64_t i = 0; i < pixels; ++i)
        out[i] = table[in[i]];
}

void MapPlain(const QreduceWork& work, const uint8_t* in, int32_t step, uint8_t* out,
              int64_t pixels) {
    const int32_t* cells = work.cells;
    // One four-byte load per pixel; the last pixel is read bytewise so as not to read past it.
    for (int64_t i = 0; i + 1 < pixels; ++i, in += step) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        out[i] = static_cast<uint8_t>(cells[ReduceCellOfPixel(v)]);
    }
    if (pixels > 0)
        out[pixels - 1] =
            static_cast<uint8_t>(cells[ReduceCellOfPixel(in[0] | in[1] << 8 | in[2] << 16)]);
}

void MapNoise(QreduceWork& work, const Qimage& src, uint8_t* out) {
    CellLookup lookup(work);
    const QnoiseMatrix& noise = NoiseMatrix();
    const int32_t step = src.bytesPerPixel;
    const uint8_t* in = src.data;
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* noiseRow = noise[y & (NoiseMatrixSize - 1)];
        for (int32_t x = 0; x < src.width; ++x, in += step, ++out) {
            const int32_t r = in[2], g = in[1], b = in[0];
            const uint8_t* e = work.palette[lookup(r, g, b)];
            // Push the colour away from its entry by a factor of 0 to 2, chosen by the matrix.
            const int32_t m = 2 * noiseRow[x & (NoiseMatrixSize - 1)];
            const int32_t r2 = Clamp255(e[2] + (r - e[2]) * m / 255);
            const int32_t g2 = Clamp255(e[1] + (g - e[1]) * m / 255);
            const int32_t b2 = Clamp255(e[0] + (b - e[0]) * m / 255);
            *out = static_cast<uint8_t>(lookup(r2, g2, b2));
        }
    }
}

// Adds the diffused share of each channel's error into one pixel (bytes blue, green, red).
inline void Spread(uint8_t* p, const QdiffuseTable& t, int32_t er, int32_t eg, int32_t eb) {
    p[0] = static_cast<uint8_t>(Clamp255(p[0] + t(eb)));
    p[1] = static_cast<uint8_t>(Clamp255(p[1] + t(eg)));
    p[2] = static_cast<uint8_t>(Clamp255(p[2] + t(er)));
}

void MapDiffusion(QreduceWork& work, Qimage& src, uint8_t* out) {
    CellLookup lookup(work);
    QdiffuseTable t1, t3, t5, t7;
    DiffuseTable(1, t1);
    DiffuseTable(3, t3);
    DiffuseTable(5, t5);
    DiffuseTable(7, t7);
    const int32_t step = src.bytesPerPixel;
    const int32_t w = src.width, h = src.height;
    const int64_t rowBytes = static_cast<int64_t>(w) * step;
    uint8_t* p = src.data;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x, p += step, ++out) {
            const int32_t r = p[2], g = p[1], b = p[0];
            const int32_t k = lookup(r, g, b);
            *out = static_cast<uint8_t>(k);
            if (x == 0 && (y & 1) == 0) continue; // even rows keep their first pixel's error
            const uint8_t* e = work.palette[k];
            const int32_t er = r - e[2], eg = g - e[1], eb = b - e[0];
            if (x < w - 1) Spread(p + step, t7, er, eg, eb);
            if (y < h - 1) {
                uint8_t* below = p + rowBytes;
                if (x > 0) Spread(below - step, t3, er, eg, eb);
                Spread(below, t5, er, eg, eb);
                if (x < w - 1) Spread(below + step, t1, er, eg, eb);
            }
        }
    }
}

// Frees a temporary picture on every way out of the mapping.
struct TempPicture {
    Qimage image;
    TempPicture() { ImgClear(image); }
    ~TempPicture() { ImgFree(image); }
};

} // namespace

void ReduceNearestIndex(const QreduceWork& work, QnearestIndex& index) {
    const int32_t n = std::clamp(work.target, 0, 256);
    int16_t order[256];
    for (int32_t i = 0; i < n; ++i)
        order[i] = static_cast<int16_t>(i);
    std::stable_sort(order, order + n,
                     [&](int16_t a, int16_t b) { return work.palette[a][1] < work.palette[b][1]; });
    index.count = n;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* e = work.palette[order[i]];
        index.blue[i] = e[0];
        index.green[i] = e[1];
        index.red[i] = e[2];
        index.entry[i] = order[i];
    }
    int32_t pos = 0;
    for (int32_t g = 0; g < 256; ++g) {
        while (pos < n && index.green[pos] < g)
            ++pos;
        index.start[g] = static_cast<int16_t>(pos);
    }
}

int32_t ReduceNearest(const QnearestIndex& index, int32_t r, int32_t g, int32_t b) {
    int32_t best = 0x7FFFFFFF, found = 0x7FFF;
    // Upwards in green, then downwards; each direction ends where the green term alone exceeds
    // the best distance, since every later entry is farther in green still.
    auto visit = [&](int32_t i) {
        const int32_t dg = index.green[i] - g;
        const int32_t gTerm = dg * dg * ReduceWeightGreen;
        if (gTerm > best) return false;
        const int32_t dr = index.red[i] - r, db = index.blue[i] - b;
        const int32_t dist = gTerm + dr * dr * ReduceWeightRed + db * db * ReduceWeightBlue;
        if (dist < best || (dist == best && index.entry[i] < found)) {
            best = dist;
            found = index.entry[i];
        }
        return true;
    };
    const int32_t start = index.start[g];
    for (int32_t i = start; i < index.count && visit(i); ++i) {
    }
    for (int32_t i = start - 1; i >= 0 && visit(i); --i) {
    }
    return index.count > 0 ? found : 0;
}

void ReduceMap(QreduceWork& work, Qimage& source, Qimage& destination, int32_t mapping) {
    ImgAlloc(destination, source.width, source.height, 8);
    std::memcpy(destination.palette.bytes, work.palette.bytes, sizeof work.palette.bytes);
    const int64_t pixels = static_cast<int64_t>(source.width) * source.height;
    if (source.bitsPerPixel == 8) {
        MapIndexed(work, source, destination.data, pixels);
        return;
    }
    TempPicture temp;
    Qimage* src = &source;
    if (source.bitsPerPixel == 15 || source.bitsPerPixel == 16) {
        ImgConvert(source, temp.image, 24);
        src = &temp.image;
    }
    if (src->bitsPerPixel != 24 && src->bitsPerPixel != 32) return;
    // Dithering needs neighbours on every side to look like anything.
    if (src->width < 4 || src->height < 4) mapping = ReducePlain;
    switch (mapping) {
    case ReduceNoise:
        MapNoise(work, *src, destination.data);
        break;
    case ReduceDiffusion:
        MapDiffusion(work, *src, destination.data);
        break;
    default:
        MapPlain(work, src->data, src->bytesPerPixel, destination.data, pixels);
        break;
    }
}
