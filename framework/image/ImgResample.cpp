// Resampling: nearest-neighbour ImgResize and averaging/interpolating ImgSmoothResize.
//
// Both step through the source in fixed point with 70000 units per pixel: a step is the source
// extent x 70000 / the target extent, so a step above 70000 reduces and one at or below enlarges.
// Accumulators are 64-bit; with extents up to ImgMaxExtent they never leave 32 bits, so the row
// and column choices are those of plain 32-bit arithmetic.
#include "framework/image/ImgBasic.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <cstring>
#include <vector>

namespace {

constexpr int64_t Unit = 70000; // fixed-point units per pixel

// --- ImgResize ---

// Source column of every destination column, as byte offsets into a row. The choice is made once
// per call with the accumulator walk below; each row then only gathers.
void ResizeColumns(int32_t srcWidth, int32_t dstWidth, int32_t bytesPerPixel, int32_t* offsets) {
    const int64_t xstep = int64_t{srcWidth} * Unit / dstWidth;
    int64_t sum = 0, position = 0;
    int32_t current = 0;
    int32_t i = 0;
    if (xstep > Unit) {
        // Reducing: a sum landing exactly on a position skips one more source pixel.
        for (;;) {
            offsets[i++] = current;
            if (i == dstWidth) break;
            current += bytesPerPixel;
            sum += xstep;
            position += Unit;
            if (sum >= position) {
                do {
                    current += bytesPerPixel;
                    position += Unit;
                } while (position < sum);
            }
        }
        return;
    }
    // Enlarging: destination pixel i shows source pixel floor(i x xstep / 70000).
    for (;;) {
        offsets[i++] = current;
        if (i == dstWidth) return;
        current += bytesPerPixel;
        position += Unit;
        for (;;) {
            sum += xstep;
            if (sum >= position) break;
            offsets[i++] = current - bytesPerPixel;
            if (i == dstWidth) return;
        }
    }
}

template <int32_t N>
void GatherRow(const uint8_t* src, uint8_t* dst, const int32_t* offsets, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dst += N)
        std::memcpy(dst, src + offsets[i], N);
}

void ResizeRow(int32_t bytesPerPixel, const uint8_t* src, uint8_t* dst, const int32_t* offsets,
               int32_t count) {
    switch (bytesPerPixel) {
    case 1:
        GatherRow<1>(src, dst, offsets, count);
        break;
    case 2:
        GatherRow<2>(src, dst, offsets, count);
        break;
    case 3:
        GatherRow<3>(src, dst, offsets, count);
        break;
    default:
        GatherRow<4>(src, dst, offsets, count);
        break;
    }
}

// Rows: when reducing, destination row j shows source row ceil(j x ystep / 70000); otherwise
// floor(j x ystep / 70000), and repeated rows are copied instead of gathered again. Rows are
// unpadded: a source row is srcWidth x bpp bytes, a destination row width x bpp.
void ResizeRows(const uint8_t* srcData, int32_t srcWidth, int32_t srcHeight, int32_t bpp,
                uint8_t* dstData, int32_t width, int32_t height, const int32_t* offsets) {
    const int64_t ystep = int64_t{srcHeight} * Unit / height;
    const int64_t srcRow = int64_t{srcWidth} * bpp, dstRow = int64_t{width} * bpp;
    const int64_t srcBytes = srcRow * srcHeight, dstBytes = dstRow * height;
    int64_t sum = 0, consumed = 0;
    int64_t srcOffset = 0, dstOffset = 0;
    while (srcOffset < srcBytes && dstOffset < dstBytes) {
        const int64_t produced = dstOffset;
        ResizeRow(bpp, srcData + srcOffset, dstData + produced, offsets, width);
        if (ystep > Unit) {
            sum += ystep;
            dstOffset += dstRow;
            while (sum > consumed) {
                srcOffset += srcRow;
                consumed += Unit;
            }
            continue;
        }
        consumed += Unit;
        while (sum < consumed) {
            if (dstOffset > dstBytes - dstRow) break;
            if (dstOffset != produced) std::memcpy(dstData + dstOffset, dstData + produced, dstRow);
            dstOffset += dstRow;
            sum += ystep;
        }
        srcOffset += srcRow;
    }
}

// --- ImgSmoothResize ---

// Box reduction of one row, each of the b channels on its own: every output sample averages the
// source samples its step covers (truncating).
void BoxReduceRow(const uint8_t* in, int32_t inBytes, uint8_t* out, int32_t outBytes, int32_t b,
                  int64_t xstep) {
    for (int32_t c = 0; c < b; ++c) {
        int64_t sum = 0, position = 0;
        int32_t k = c;
        for (int32_t o = c; o < outBytes; o += b) {
            uint32_t d = in[k];
            uint32_t e = 1;
            k += b;
            sum += xstep;
            position += Unit;
            if (sum >= position) {
                while (k < inBytes) {
                    d += in[k];
                    ++e;
                    k += b;
                    position += Unit;
                    if (position >= sum) break;
                }
            }
            out[o] = static_cast<uint8_t>(d / e);
        }
    }
}

uint8_t Mean(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a + b) >> 1);
}

// Interpolating enlargement of one row from rowA into rowB. Whole doublings first (each sample
// followed by its mean with the next, the last sample by itself), then a final pass that inserts
// a mean wherever the step falls short of the next source sample.
void InterpolateRow(uint8_t* rowA, int32_t inBytes, uint8_t* rowB, int32_t outBytes, int32_t b,
                    int32_t xfactor, int64_t xstep) {
    int32_t length = inBytes;
    if (xfactor > 1) {
        while (xfactor > 1) {
            for (int32_t k = 0; k < length; k += b) {
                const int32_t next = k + b < length ? k + b : k;
                uint8_t* out = rowB + 2 * k;
                for (int32_t c = 0; c < b; ++c) {
                    out[c] = rowA[k + c];
                    out[b + c] = Mean(rowA[k + c], rowA[next + c]);
                }
            }
            length *= 2;
            std::memcpy(rowA, rowB, length);
            xfactor >>= 1;
        }
        xstep = Unit * length / outBytes;
        if (xstep >= Unit) return;
    }
    for (int32_t c = 0; c < b; ++c) {
        int64_t sum = 0, position = 0;
        int32_t k = c;
        int32_t o = c;
        for (;;) {
            rowB[o] = rowA[k];
            o += b;
            if (o >= outBytes) break;
            k += b;
            position += Unit;
            sum += xstep;
            if (sum < position) {
                sum += xstep;
                rowB[o] = Mean(rowA[k - b], rowA[k]);
                o += b;
                if (o >= outBytes) break;
            }
        }
    }
}

void MeanRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i)
        out[i] = Mean(a[i], b[i]);
}

// Vertical enlargement in the destination buffer, which holds h rows at its top. Doubling
// stages alternate direction so that each reads a block at one end and writes from the other.
void EnlargeRows(uint8_t* buffer, int32_t rowBytes, int32_t height, int32_t h, int32_t yfactor) {
    auto row = [&](int32_t r) { return buffer + int64_t{r} * rowBytes; };
    bool upward = true;
    while (yfactor > 1) {
        if (upward) {
            int32_t current = h - 1;
            int32_t at = height - 1;
            for (int32_t k = 0; k < h; ++k) {
                const int32_t neighbour = current > 0 ? current - 1 : current;
                std::memmove(row(at), row(current), rowBytes);
                MeanRow(row(current), row(neighbour), row(at - 1), rowBytes);
                at -= 2;
                current = neighbour;
            }
        } else {
            int32_t current = height - h;
            int32_t at = 0;
            for (int32_t k = 0; k < h; ++k) {
                const int32_t neighbour = current < height - 1 ? current + 1 : current;
                std::memmove(row(at), row(current), rowBytes);
                MeanRow(row(current), row(neighbour), row(at + 1), rowBytes);
                at += 2;
                current = neighbour;
            }
        }
        upward = !upward;
        yfactor >>= 1;
        h *= 2;
    }

    const int64_t step = int64_t{h} * Unit / height;
    if (step >= Unit) return;
    const int32_t dir = upward ? -1 : 1;
    int32_t current = upward ? h - 1 : height - h;
    int32_t at = upward ? height - 1 : 0;
    int64_t sum = 0, consumed = 0;
    auto inside = [&](int32_t r) { return r >= 0 && r < height; };
    while (inside(at)) {
        const int32_t neighbour = inside(current + dir) ? current + dir : current;
        std::memmove(row(at), row(current), rowBytes);
        consumed += Unit;
        sum += step;
        if (sum < consumed) {
            if (inside(at + dir)) MeanRow(row(current), row(neighbour), row(at + dir), rowBytes);
            at += dir;
            sum += step;
        }
        current = neighbour;
        at += dir;
    }
}

// Vertical box reduction of `in` (rowBytes per row, inHeight rows) into `out` (outHeight rows).
// The accumulators are 32 bits wide, so any reduction ratio averages correctly.
void ReduceRows(const uint8_t* in, int32_t rowBytes, int32_t inHeight, uint8_t* out,
                int32_t outHeight, uint32_t* acc) {
    const int64_t ystep = int64_t{inHeight} * Unit / outHeight;
    int64_t sum = 0, consumed = 0;
    int32_t r = 0;
    for (int32_t j = 0; j < outHeight && r < inHeight; ++j, ++r) {
        const uint8_t* rowA = in + int64_t{r} * rowBytes;
        uint8_t* target = out + int64_t{j} * rowBytes;
        sum += ystep;
        consumed += Unit;
        if (sum <= consumed) {
            std::memcpy(target, rowA, rowBytes);
            continue;
        }
        for (int32_t i = 0; i < rowBytes; ++i)
            acc[i] = rowA[i];
        uint32_t count = 1;
        do {
            if (r + 1 < inHeight) {
                ++r;
                const uint8_t* next = in + int64_t{r} * rowBytes;
                for (int32_t i = 0; i < rowBytes; ++i)
                    acc[i] += next[i];
                ++count;
            }
            consumed += Unit;
        } while (consumed < sum);
        for (int32_t i = 0; i < rowBytes; ++i)
            target[i] = static_cast<uint8_t>(acc[i] / count);
    }
}

} // namespace

void ImgResize(Qimage& source, Qimage& destination, int32_t width, int32_t height) {
    // Outside the guarded work, so that a rollback may still clear their buffer variables.
    QopDesc desc;
    QopBind bind;
    int32_t* offsets = nullptr;
    GuardedRun([&] {
        OpSetup(desc, OpKindResize);
        OpPrepare(desc, bind, &source, &destination, width, height);
        MemAlloc(offsets, width * static_cast<int32_t>(sizeof *offsets));
        ResizeColumns(bind.src->width, width, bind.src->bytesPerPixel, offsets);
        ResizeRows(bind.srcData, bind.src->width, bind.src->height, bind.dst->bytesPerPixel,
                   bind.dstData, width, height, offsets);
        MemFree(offsets);
        OpFinish(bind);
    });
}

void ImgSmoothResize(Qimage& source, Qimage& destination, int32_t width, int32_t height) {
    QopDesc desc;
    QopBind bind;
    uint8_t* rows = nullptr;
    uint32_t* acc = nullptr;
    QownedImage heldReduced;
    Qimage& reduced = heldReduced.img;
    GuardedRun([&] {
        OpSetup(desc, OpKindSmoothResize);
        OpPrepare(desc, bind, &source, &destination, width, height);
        Qimage& src = *bind.src;
        Qimage& dst = *bind.dst;
        const int32_t b = bind.unitBytes;
        ImgCopyGeometry(src, dst);

        const int32_t m = bind.srcRowBytes > bind.dstRowBytes ? bind.srcRowBytes : bind.dstRowBytes;
        MemAlloc(rows, 2 * m);
        uint8_t* rowA = rows;
        uint8_t* rowB = rows + m;

        const int64_t xstep = int64_t{src.width} * Unit / width;
        const int32_t xfactor = width / src.width;
        const int32_t yfactor = height / src.height;

        const Qimage* input = &src;
        if (yfactor == 0) {
            ImgAlloc(reduced, src.width, height, b * 8);
            MemAlloc(acc, bind.srcRowBytes * static_cast<int32_t>(sizeof *acc));
            ReduceRows(src.data, bind.srcRowBytes, src.height, reduced.data, height, acc);
            input = &reduced;
        }

        for (int32_t r = 0; r < input->height; ++r) {
            std::memcpy(rowA, input->data + int64_t{r} * bind.srcRowBytes, bind.srcRowBytes);
            if (xstep > Unit)
                BoxReduceRow(rowA, bind.srcRowBytes, rowB, bind.dstRowBytes, b, xstep);
            else
                InterpolateRow(rowA, bind.srcRowBytes, rowB, bind.dstRowBytes, b, xfactor, xstep);
            std::memcpy(dst.data + int64_t{r} * bind.dstRowBytes, rowB, bind.dstRowBytes);
        }

        if (yfactor >= 1) EnlargeRows(dst.data, bind.dstRowBytes, height, src.height, yfactor);

        MemFree(rows);
        if (acc != nullptr) MemFree(acc);
        ImgFree(reduced);
        ImgSetGeometry(dst, width, height, b * 8);
        OpFinish(bind);
    });
}

void ImgResizePixels(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                     int32_t bytesPerPixel, uint8_t* destination, int32_t width, int32_t height) {
    std::vector<int32_t> offsets(static_cast<size_t>(width));
    ResizeColumns(sourceWidth, width, bytesPerPixel, offsets.data());
    ResizeRows(source, sourceWidth, sourceHeight, bytesPerPixel, destination, width, height,
               offsets.data());
}
