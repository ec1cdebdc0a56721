// Depth conversion between 8, 15, 16, 24 and 32 bits per pixel, and the grey reduction to 8 bits.
#include "framework/image/ImgBasic.h"

#include "framework/image/PalOpt.h"
#include "framework/runtime/Errors.h"

#include <cstring>

namespace {

// Converts pixels with a separate loop for each kind of source and target layout. ImgConvert
// settles the depths and allocates the result, then ConvertPixels picks the loop; 8-bit targets go
// on to ImgTo8Bit, which makes grey here or hands the work to ImgReduce. In-place conversion fills
// a temporary picture and swaps it in at the end, so the loops can read and write separate
// buffers.
bool IsDepth(int32_t bitsPerPixel) {
    return bitsPerPixel == 8 || bitsPerPixel == 15 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
           bitsPerPixel == 32;
}

uint16_t LoadWord(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void StoreWord(uint8_t* p, uint32_t word) {
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
}

// Each channel loses its low bits before it is moved into place, so the fields cannot overlap and
// bit 15 stays zero. Blue 255, green 128, red 64 give 31, 16 and 8, packed as 8192 + 512 + 31 =
// 0x221F.
uint32_t Word15(uint32_t b, uint32_t g, uint32_t r) {
    return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
}
uint32_t Word16(uint32_t b, uint32_t g, uint32_t r) {
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
}

// 8 bits to 15 or 16: one word per palette index, computed once, then looked up per pixel.
void FromIndexToWord(const Qimage& src, uint8_t* out, int32_t pixels, bool sixBitGreen) {
    uint16_t table[256];
    for (int32_t i = 0; i < 256; ++i) {
        const uint8_t* e = src.palette[i];
        table[i] = static_cast<uint16_t>(sixBitGreen ? Word16(e[0], e[1], e[2])
                                                     : Word15(e[0], e[1], e[2]));
    }
    const uint8_t* in = src.data;
    for (int32_t i = 0; i < pixels; ++i, out += 2)
        StoreWord(out, table[in[i]]);
}

template <int32_t OutBytes>
void FromIndexToColour(const Qimage& src, uint8_t* out, int32_t pixels) {
    const uint8_t* in = src.data;
    for (int32_t i = 0; i < pixels; ++i, out += OutBytes) {
        const uint8_t* e = src.palette[in[i]];
        out[0] = e[0];
        out[1] = e[1];
        out[2] = e[2];
        if (OutBytes == 4) out[3] = 0;
    }
}

void FromWordToWord(const uint8_t* in, uint8_t* out, int32_t pixels, bool from15) {
    for (int32_t i = 0; i < pixels; ++i, in += 2, out += 2) {
        const uint32_t w = LoadWord(in);
        const uint32_t b5 = w & 31;
        if (from15) {
            const uint32_t g5 = (w >> 5) & 31, r5 = (w >> 10) & 31;
            // Green is doubled from five bits to six, so full green 31 becomes 62, not 63: white
            // 0x7FFF turns into 0xFFDF. Halving it on the way back restores the 31.
            StoreWord(out, r5 << 11 | (g5 << 1) << 5 | b5);
        } else {
            const uint32_t g6 = (w >> 5) & 63, r5 = (w >> 11) & 31;
            StoreWord(out, r5 << 10 | (g6 >> 1) << 5 | b5);
        }
    }
}

// Widening shifts the channel up without filling its low bits.
void FromWordToColour(const uint8_t* in, uint8_t* out, int32_t pixels, bool from15,
                      int32_t outBytes) {
    for (int32_t i = 0; i < pixels; ++i, in += 2, out += outBytes) {
        const uint32_t w = LoadWord(in);
        // Full blue 31 becomes 248, not 255. FromColourToWord shifts the same bits down again, so
        // going back to the same word depth loses nothing.
        out[0] = static_cast<uint8_t>((w & 31) << 3);
        if (from15) {
            out[1] = static_cast<uint8_t>(((w >> 5) & 31) << 3);
            out[2] = static_cast<uint8_t>(((w >> 10) & 31) << 3);
        } else {
            out[1] = static_cast<uint8_t>(((w >> 5) & 63) << 2);
            out[2] = static_cast<uint8_t>(((w >> 11) & 31) << 3);
        }
        if (outBytes == 4) out[3] = 0;
    }
}

void FromColourToWord(const uint8_t* in, uint8_t* out, int32_t pixels, int32_t inBytes, bool to15) {
    for (int32_t i = 0; i < pixels; ++i, in += inBytes, out += 2)
        StoreWord(out, to15 ? Word15(in[0], in[1], in[2]) : Word16(in[0], in[1], in[2]));
}

void FromColourToColour(const uint8_t* in, uint8_t* out, int32_t pixels, int32_t inBytes,
                        int32_t outBytes) {
    for (int32_t i = 0; i < pixels; ++i, in += inBytes, out += outBytes) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        if (outBytes == 4) out[3] = 0;
    }
}

// Fills `result` (allocated at the source's size and depth n) from a source of another depth.
void ConvertPixels(Qimage& src, Qimage& result, int32_t mode) {
    const int32_t pixels = src.width * src.height;
    const int32_t n = result.bitsPerPixel;
    const int32_t outBytes = result.bytesPerPixel;
    const uint8_t* in = src.data;
    uint8_t* out = result.data;
    // The order of the tests matters: once 8-bit targets are gone, ImgConvert's early exit for
    // equal depths means that a word source with a word target is always a 15/16 pair, so from15
    // alone gives the direction.
    if (n == 8) {
        ImgTo8Bit(src, result, mode);
    } else if (src.bitsPerPixel == 8) {
        if (n == 15 || n == 16)
            FromIndexToWord(src, out, pixels, n == 16);
        else if (outBytes == 3)
            FromIndexToColour<3>(src, out, pixels);
        else
            FromIndexToColour<4>(src, out, pixels);
    } else if (src.bitsPerPixel == 15 || src.bitsPerPixel == 16) {
        const bool from15 = src.bitsPerPixel == 15;
        if (n == 15 || n == 16)
            FromWordToWord(in, out, pixels, from15);
        else
            FromWordToColour(in, out, pixels, from15, outBytes);
    } else if (n == 15 || n == 16) {
        FromColourToWord(in, out, pixels, src.bytesPerPixel, n == 15);
    } else {
        FromColourToColour(in, out, pixels, src.bytesPerPixel, outBytes);
    }
}

// Grey from a channel sum: T[k] = k / 3 for the 768 possible sums, so no division per pixel.
struct GreyTable {
    // The highest channel sum is 3 x 255 = 765, so every sum has an entry and every result fits a
    // byte.
    uint8_t third[768];
    GreyTable() {
        for (int32_t k = 0; k < 768; ++k)
            third[k] = static_cast<uint8_t>(k / 3);
    }
};

template <int32_t InBytes>
void GreyFromColour(const uint8_t* in, uint8_t* out, int32_t pixels, const GreyTable& t) {
    for (int32_t i = 0; i < pixels; ++i, in += InBytes)
        out[i] = t.third[in[0] + in[1] + in[2]];
}

// Widened channels are centred in their range: a 5-bit value v counts as v * 8 + 7, a 6-bit green
// as v * 4 with its low bits set.
void GreyFromWord(const uint8_t* in, uint8_t* out, int32_t pixels, bool from15,
                  const GreyTable& t) {
    for (int32_t i = 0; i < pixels; ++i, in += 2) {
        const uint32_t w = LoadWord(in);
        const uint32_t b = ((w & 31) << 3) + 7;
        uint32_t g, r;
        if (from15) {
            g = (((w >> 5) & 31) << 3) | 14;
            r = (((w >> 10) & 31) << 3) + 7;
        } else {
            g = (((w >> 5) & 63) << 2) | 6;
            r = (((w >> 11) & 31) << 3) + 7;
        }
        // The largest sum here is 255 + 254 + 255 = 764, still inside the table.
        out[i] = t.third[r + g + b];
    }
}

void ImgToGrey(const Qimage& source, Qimage& destination) {
    static const GreyTable table;
    const int32_t pixels = source.width * source.height;
    switch (source.bitsPerPixel) {
    case 24:
        GreyFromColour<3>(source.data, destination.data, pixels, table);
        break;
    case 32:
        GreyFromColour<4>(source.data, destination.data, pixels, table);
        break;
    case 15:
    case 16:
        GreyFromWord(source.data, destination.data, pixels, source.bitsPerPixel == 15, table);
        break;
    default:
        break;
    }
    // With entry i equal to (i, i, i), a pixel's grey value serves directly as its palette index.
    ImgGreyPalette(destination.palette);
}

} // namespace

// Allocates nothing itself: the destination must already have one byte for each source pixel.
// ImgDrawRect calls it directly in this way, without ImgConvert's depth checks.
void ImgTo8Bit(Qimage& source, Qimage& destination, int32_t mode) {
    switch (mode) {
    case ImgModeGrey:
        ImgToGrey(source, destination);
        break;
    case ImgModeDiffusion:
        ImgReduce(source, destination, ReduceDiffusion);
        break;
    case ImgModeNoise:
        ImgReduce(source, destination, ReduceNoise);
        break;
    default:
        ImgReduce(source, destination, ReducePlain);
        break;
    }
}

void ImgConvert(Qimage& source, Qimage& destination, int32_t bitsPerPixel, int32_t mode) {
    QownedImage held;
    Qimage& temp = held.img;
    GuardedRun([&] {
        const bool inPlace = &source == &destination;
        const bool sameDepth = source.bitsPerPixel == bitsPerPixel;
        // An unlisted target depth is treated like the depth already present: a separate
        // destination gets a plain copy, and the same record is left alone.
        if (sameDepth || !IsDepth(bitsPerPixel)) {
            if (!inPlace) ImgCopy(source, destination);
            GuardAbort();
        }
        Qimage& result = inPlace ? temp : destination;
        ImgAlloc(result, source.width, source.height, bitsPerPixel);
        ImgSetGeometry(result, source.width, source.height, bitsPerPixel);
        // A source of unlisted depth has no loop to read it, so in place it stays as it is, and a
        // separate destination gets a copy that replaces the geometry just set.
        if (!IsDepth(source.bitsPerPixel)) {
            if (inPlace)
                ImgFree(temp);
            else
                ImgCopy(source, destination);
            return;
        }
        ConvertPixels(source, result, mode);
        if (inPlace) {
            // The swap comes only after all pixels are written. It leaves the old buffer in temp,
            // so the ImgFree after it releases the former pixels.
            ImgSwap(source, temp);
            ImgFree(temp);
        }
    });
}

void ImgGreyPixels(const uint8_t* colour, uint8_t* grey, int32_t pixels) {
    // Built on the first call; the language makes that initialisation happen once even when
    // several threads arrive together, which this function's callers may do.
    static const GreyTable table;
    GreyFromColour<3>(colour, grey, pixels, table);
}
