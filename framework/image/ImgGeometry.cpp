// Geometric operations without resampling: flip, mirror, and paste with or without a key colour.
#include "framework/image/ImgBasic.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <cstring>

namespace {

// The low 8 x n bits of the n bytes at p, read little-endian.
uint32_t LoadPixel(const uint8_t* p, int32_t n) {
    switch (n) {
    case 1:
        return p[0];
    case 2:
        return uint32_t{p[0]} | uint32_t{p[1]} << 8;
    case 3:
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    default:
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
}

} // namespace

void KeyCopy(uint32_t key, int32_t pixelBytes, int32_t count, uint8_t* destination,
             const uint8_t* source) {
    const uint32_t mask = pixelBytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * pixelBytes)) - 1;
    key &= mask;
    for (int32_t i = 0; i < count; ++i, source += pixelBytes, destination += pixelBytes) {
        if (LoadPixel(source, pixelBytes) != key) std::memcpy(destination, source, pixelBytes);
    }
}

void ImgFlip(Qimage& source, Qimage& destination) {
    // Outside the guarded work, so that a rollback may still clear their buffer variables.
    QopDesc desc;
    QopBind bind;
    GuardedRun([&] {
        OpSetup(desc, OpKindFlip);
        OpPrepare(desc, bind, &source, &destination);
        const int32_t row = bind.srcRowBytes;
        int32_t top = 0;
        int32_t bottom = bind.srcBytes - row;
        if (bind.src == bind.dst) {
            for (; top < bottom; top += row, bottom -= row)
                MemSwapBytes(bind.srcData + top, bind.srcData + bottom, row);
        } else {
            for (; bottom >= 0; top += row, bottom -= row)
                std::memcpy(bind.dstData + bottom, bind.srcData + top, row);
        }
        OpFinish(bind);
    });
}

void ImgMirror(Qimage& source, Qimage& destination) {
    QopDesc desc;
    QopBind bind;
    GuardedRun([&] {
        OpSetup(desc, OpKindMirror);
        OpPrepare(desc, bind, &source, &destination);
        const int32_t n = bind.src->bytesPerPixel;
        const int32_t width = bind.src->width;
        const int32_t row = bind.srcRowBytes;
        for (int32_t offset = 0; offset < bind.srcBytes; offset += row) {
            uint8_t* in = bind.srcData + offset;
            uint8_t* out = bind.dstData + offset;
            if (bind.src == bind.dst) {
                for (int32_t j = width / 2 - 1; j >= 0; --j)
                    MemSwapBytes(in + j * n, in + (width - 1 - j) * n, n);
            } else {
                for (int32_t j = 0; j < width; ++j)
                    std::memcpy(out + (width - 1 - j) * n, in + j * n, n);
            }
        }
        OpFinish(bind);
    });
}

void ImgPaste(Qimage& source, Qimage& destination, int32_t x, int32_t y, uint32_t key) {
    ImgPasteMode('&', source, destination, x, y, key);
}

void ImgPasteMode(char mode, Qimage& source, Qimage& destination, int32_t x, int32_t y,
                  uint32_t key) {
    QopDesc desc;
    QopBind bind;
    GuardedRun([&] {
        // An unknown mode would still bind the destination at a default depth without converting
        // its pixels, so it ends here with nothing pasted, as a paste outside the picture does.
        const bool known = mode == '&' || mode == '+';
        if (!known || x >= destination.width || y >= destination.height || &source == &destination)
            GuardAbort();
        OpSetup(desc, static_cast<uint8_t>(mode));
        OpPrepare(desc, bind, &source, &destination, destination.width, destination.height);
        bind.copyPaletteAtEnd = false;

        const int32_t n = bind.dst->bytesPerPixel;
        int32_t w = bind.src->width;
        int32_t h = bind.src->height;
        int32_t srcOffset = 0;
        // A negative position clips at the left and top edges like the others.
        if (x < 0) {
            w += x;
            srcOffset -= x * n;
            x = 0;
        }
        if (y < 0) {
            h += y;
            srcOffset -= y * bind.srcRowBytes;
            y = 0;
        }
        if (x + w > bind.targetWidth) w = bind.targetWidth - x;
        if (y + h > bind.targetHeight) h = bind.targetHeight - y;
        int32_t dstOffset = y * bind.dstRowBytes + x * n;
        for (int32_t r = 0; r < h && w > 0; ++r) {
            if (mode == '&')
                KeyCopy(key, n, w, bind.dstData + dstOffset, bind.srcData + srcOffset);
            else
                std::memcpy(bind.dstData + dstOffset, bind.srcData + srcOffset, w * n);
            srcOffset += bind.srcRowBytes;
            dstOffset += bind.dstRowBytes;
        }
        OpFinish(bind);
    });
}
