// ImgBasic: the in-memory picture and every operation on it.
//
// Main types: Qimage (tracked pixel buffer, geometry, depth, palette), Qpalette (256 entries of
// blue, green, red), QopDesc/QopBind (how a transforming operation binds its source, its
// destination and a temporary picture).
//
//   Qimage pic;
//   ImgClear(pic);                  // always before the first ImgAlloc
//   ImgAlloc(pic, 640, 480, 8);     // tracked buffer of 640 x 480 bytes, labelled "(ImgAlloc):"
//   ImgResize(pic, pic, 320, 240);  // in place
//   ImgFree(pic);
//
// Every operation marked "guarded" fails by throwing GuardError (Errors.h); a picture changed in
// place is then left as it was. Rows run from top to bottom without padding. Pixel layouts:
//   8: palette index; 15: little-endian word, blue bits 0-4, green 5-9, red 10-14, bit 15 zero;
//   16: blue 0-4, green 5-10, red 11-15; 24: blue, green, red; 32: blue, green, red, 0.
// A colour given as one number for a pixel (a paste key) is the pixel's bytes read little-endian.
#pragma once

#include <cstdint>
#include <string>

// 256 entries of three bytes: byte 0 blue, byte 1 green, byte 2 red (as in 24-bit pixels).
struct Qpalette {
    uint8_t bytes[768];

    uint8_t* operator[](int32_t index) { return bytes + 3 * index; }
    const uint8_t* operator[](int32_t index) const { return bytes + 3 * index; }
};
static_assert(sizeof(Qpalette) == 768);

// A picture. Records own their buffer, and the tracked memory knows it by the address of
// `data`: duplicate them with ImgCopy and exchange them with ImgSwap. A copy or an assignment
// would share the buffer between two records, so neither compiles. `Qimage pic{}` starts
// cleared; `Qimage pic;` holds garbage until ImgClear.
struct Qimage {
    uint8_t* data;         // tracked pixel buffer, null when the record holds no pixels
    int32_t size;          // bytes asked for at the last allocation: width x height x bytesPerPixel
    int32_t width;         // pixels per row
    int32_t height;        // rows
    int32_t bytesPerPixel; // (bitsPerPixel + 7) / 8
    int32_t bitsPerPixel;  // 8, 15, 16, 24 or 32
    Qpalette palette;      // meaningful for 8-bit pictures only

    Qimage() = default;
    Qimage(const Qimage&) = delete;
    Qimage& operator=(const Qimage&) = delete;
};

// Largest width or height a picture may have; keeps the resampling's fixed point within 32 bits.
constexpr int32_t ImgMaxExtent = 30000;

// Operation kinds shared by the framework.
enum QopKind : uint32_t {
    OpKindMirror = 12,
    OpKindFlip = 13,
    OpKindPasteKey = 38, // '&'
    OpKindResize = 39,
    OpKindSmoothResize = 40,
    OpKindPasteOpaque = 43, // '+'
};

// How an operation kind treats depths and whether it may overwrite its source.
struct QopDesc {
    uint32_t kind;
    int32_t depthFor8, depthFor15, depthFor16, depthFor24, depthFor32, depthForOther;
    bool inPlace;     // the result may be written over the source
    bool paletteOnly; // an 8-bit source is processed through its 256 palette entries
    bool convertDest; // the destination is first converted to the working depth
    bool widenDepth;  // the working depth is the larger of source's and destination's
};

// A prepared operation: resolved pictures and byte sizes, valid from OpPrepare to OpFinish.
struct QopBind {
    bool tempOwned;        // temp is freed by OpFinish
    bool copyPixelsAtEnd;  // palette-only work: the source pixels go to the destination at the end
    bool copyPaletteAtEnd; // the source palette goes to the destination at the end
    bool swapAtEnd;        // the result was built in temp and is exchanged into the source
    int32_t srcRowBytes;   // src width x src bytesPerPixel
    int32_t dstRowBytes;   // targetWidth x dst bytesPerPixel
    int32_t srcBytes;      // srcRowBytes x src height
    int32_t dstBytes;      // dstRowBytes x targetHeight
    int32_t srcCount;      // source pixels, or 256 palette entries
    int32_t dstCount;      // target pixels, or 256 palette entries
    int32_t srcPixels;     // src width x src height
    int32_t dstPixels;     // targetWidth x targetHeight
    int32_t srcDataBytes;  // srcBytes, or 768
    int32_t dstDataBytes;  // dstBytes, or 768
    int32_t targetWidth;
    int32_t targetHeight;
    int32_t unitBytes; // bytes per element: src bytesPerPixel, or 3 for palette entries
    Qimage* src;       // the picture read: the caller's source or temp
    Qimage* dst;       // the picture written: the caller's destination, the source, or temp
    Qimage temp;
    uint8_t* srcData; // src pixels or src palette
    uint8_t* dstData; // dst pixels or dst palette
};

// --- Record and buffers ---

// Zeroes every field, palette included; releases nothing.
void ImgClear(Qimage& image);
// Guarded. Gives the record a buffer for the geometry; an existing buffer is resized and keeps its
// leading bytes. Width and height must lie in 1..ImgMaxExtent (AreaMemory, MemInvalidRequest
// otherwise).
void ImgAlloc(Qimage& image, int32_t width, int32_t height, int32_t bitsPerPixel);
// The full form puts `name` and `number` into the tracked memory's label.
void ImgAlloc(Qimage& image, int32_t width, int32_t height, const std::string& name,
              uint32_t number, int32_t bitsPerPixel);
// Releases the tracked buffer, if any, then clears the record.
void ImgFree(Qimage& image);

// A working picture owned by one scope: cleared when made, freed when the scope ends, also after
// a failure. The tracked memory knows the buffer by the address of `img.data`, also after a
// rollback released it, so the record must stay where it is: it is never copied or moved.
// Declare it outside the guarded work that fills it, so that the rollback still finds it.
struct QownedImage {
    Qimage img;
    QownedImage() { ImgClear(img); }
    ~QownedImage() { ImgFree(img); }
    QownedImage(const QownedImage&) = delete;
    QownedImage& operator=(const QownedImage&) = delete;
};

// Sets the geometry fields only; the buffer is untouched.
void ImgSetGeometry(Qimage& image, int32_t width, int32_t height, int32_t bitsPerPixel);
void ImgCopyGeometry(const Qimage& source, Qimage& destination);
// Guarded. Copies the palette of an 8-bit source; nothing otherwise.
void ImgCopyPalette(const Qimage& source, Qimage& destination);
// Guarded. Reallocates the destination to the source's geometry and copies the pixels.
void ImgCopyPixels(const Qimage& source, Qimage& destination);
// Geometry, pixels, then the palette of an 8-bit source. Nothing when both are the same record.
void ImgCopy(const Qimage& source, Qimage& destination);
// Guarded. Exchanges two records and their tracked buffers completely.
void ImgSwap(Qimage& a, Qimage& b);
// Entry i becomes (i, i, i).
void ImgGreyPalette(Qpalette& palette);
// The three low bytes of a colour number: for a Windows colour value, red, green and blue.
void ImgColourBytes(uint32_t colour, uint8_t& red, uint8_t& green, uint8_t& blue);
// True when the record holds a tracked buffer.
bool ImgHasPixels(const Qimage& image);

// --- Operation binding ---

// Guarded. Defaults, then the settings of `kind`.
void OpSetup(QopDesc& desc, uint32_t kind);
// Working depth `depth` for sources of `sourceDepth` bits; sourceDepth 0 sets all of them
// (with depth 0: the identity map).
void OpSetDepth(QopDesc& desc, int32_t sourceDepth, int32_t depth);
// Guarded. Resolves source and destination for a target of width x height. The destination may
// be the source, and may be null only for kinds that work in place.
void OpPrepare(QopDesc& desc, QopBind& bind, Qimage* source, Qimage* destination, int32_t width,
               int32_t height);
// The target size is the source's own.
void OpPrepare(QopDesc& desc, QopBind& bind, Qimage* source, Qimage* destination);
// Guarded. Copies palette or pixels, swaps a temp result into place, releases temp.
void OpFinish(QopBind& bind);

// --- Depth conversion ---

// Reduction modes for conversions to 8 bits.
enum ImgReduceMode : int32_t {
    ImgModePlain = 0,     // optimised palette, plain mapping (also any unlisted value)
    ImgModeDiffusion = 1, // optimised palette, error diffusion
    ImgModeNoise = 2,     // optimised palette, noise dither
    ImgModeGrey = 3,      // grey picture with the grey palette
};

// Guarded. The destination receives the source at bitsPerPixel (8, 15, 16, 24, 32). The same
// record may be passed twice. Converting to the depth it already has does nothing in place and
// copies into a separate destination. Error diffusion (mode 1) adds its errors into the pixels of
// a 24- or 32-bit source.
void ImgConvert(Qimage& source, Qimage& destination, int32_t bitsPerPixel,
                int32_t mode = ImgModePlain);
// The destination is already allocated at the source's size with 8 bits; it receives pixels and
// palette. The source has 15, 16, 24 or 32 bits.
void ImgTo8Bit(Qimage& source, Qimage& destination, int32_t mode);

// --- Resampling ---

// Guarded. Nearest neighbour in 70000-units-per-pixel fixed point; keeps the depth.
void ImgResize(Qimage& source, Qimage& destination, int32_t width, int32_t height);
// Guarded. Averages when reducing, interpolates when enlarging; the result has 24 or 32 bits.
void ImgSmoothResize(Qimage& source, Qimage& destination, int32_t width, int32_t height);
// The pixels of ImgResize and of ImgConvert's grey mode from 24 bits, on plain buffers the
// caller owns (rows unpadded): no tracked memory and no guard, so that any thread may call them.
// The result is byte for byte what the record operations make.
void ImgResizePixels(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                     int32_t bytesPerPixel, uint8_t* destination, int32_t width, int32_t height);
void ImgGreyPixels(const uint8_t* colour, uint8_t* grey, int32_t pixels);

// --- Geometric operations and paste ---

// Guarded. Rows in reverse order; source and destination may be the same record.
void ImgFlip(Qimage& source, Qimage& destination);
// Guarded. Pixels of each row in reverse order; source and destination may be the same record.
void ImgMirror(Qimage& source, Qimage& destination);
// Guarded. Pastes `source` at column x, row y of `destination`, leaving out pixels equal to `key`
// (in the source's pixel format). Clipped at the right and bottom edges; a position outside the
// destination, or the same record twice, pastes nothing.
void ImgPaste(Qimage& source, Qimage& destination, int32_t x, int32_t y, uint32_t key);
// mode '&' as ImgPaste; mode '+' copies every pixel; any other mode copies nothing.
void ImgPasteMode(char mode, Qimage& source, Qimage& destination, int32_t x, int32_t y,
                  uint32_t key);
// Copies `count` pixels of `pixelBytes` bytes each, skipping source pixels equal to the low
// 8 x pixelBytes bits of `key`.
void KeyCopy(uint32_t key, int32_t pixelBytes, int32_t count, uint8_t* destination,
             const uint8_t* source);
