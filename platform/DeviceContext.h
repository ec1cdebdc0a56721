// DeviceContext: a device context over an X window, with palettes and device-independent bitmaps.
//
// A device context (XdcHandle) pairs a window of the XDisplay connection with a graphics
// context. A bitmap is described by QbitmapInfo, a 40-byte header followed by a colour
// table, laid out as on disk in .bmp files, and drawn with XdcSetBits (1:1) or
// XdcStretchBits (scaled, nearest pixel). Xlib has no such bitmaps: every draw converts the
// rows into an XImage of the server's own pixel format and byte order and puts it with
// XPutImage. On a PseudoColor visual a palette is a private 256-entry colormap in which
// pixel i shows entry i; selecting it sets the window's colormap, realising it installs it.
//
//   XdcHandle dc = XdcForWindow(window);
//   XdcSetBits(dc, 0, 0, w, h, 0, 0, info, bits, XdcRgbColours);
//   XdcFree(dc);
#pragma once

#include <cstdint>

struct XdcDevice;
using XdcHandle = XdcDevice*;
struct XdcPaletteRecord;
using XdcPalette = XdcPaletteRecord*;

enum XdcCompression : uint32_t { XdcBiRgb = 0, XdcBiBitfields = 3 };
enum XdcColourUse { XdcRgbColours = 0, XdcPaletteColours = 1 };

// The bitmap information block: header and room for 256 four-byte colour entries.
// A negative height means rows from the top; a positive one rows from the bottom.
// Colour table by use: XdcRgbColours with 8 bits: 256 entries blue, green, red, 0;
// XdcPaletteColours: 256 16-bit indexes into the selected palette; XdcBiBitfields: the
// red, green and blue masks of 16-bit pixels. Rows are padded to multiples of 4 bytes.
#pragma pack(push, 1)
struct QbitmapInfo {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
    uint8_t colours[1024];
};
#pragma pack(pop)
static_assert(sizeof(QbitmapInfo) == 1064, "header of 40 bytes and 256 colour entries");

// A context for drawing into `window`; nullptr without a connection or window.
XdcHandle XdcForWindow(unsigned long window);
void XdcFree(XdcHandle dc);
// True when the window's visual is PseudoColor (pixels are palette indexes).
bool XdcPaletted(XdcHandle dc);

// A palette of 256 entries given as red, green, blue triples; nullptr when the context is not
// paletted or the colormap cannot be made.
XdcPalette XdcCreatePalette(XdcHandle dc, const uint8_t (&rgb)[256][3]);
void XdcDeletePalette(XdcPalette palette);
// Makes `palette` the colormap of the context's window (the indexes of XdcPaletteColours
// refer to it); nullptr is ignored.
void XdcSelectPalette(XdcHandle dc, XdcPalette palette);
// Installs the selected colormap so that the screen shows its colours.
void XdcRealizePalette(XdcHandle dc);

// Fills a rectangle of the window with black.
void XdcFillBlack(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height);

// Draws the source rectangle (srcLeft, srcBottom, width, height) 1:1 at (left, top). As for
// device-independent bitmaps, srcBottom counts rows up from the bitmap's bottom edge.
// Returns the number of rows drawn, 0 on failure.
int32_t XdcSetBits(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height,
                   int32_t srcLeft, int32_t srcBottom, const QbitmapInfo& info, const void* bits,
                   XdcColourUse use);
// Draws the source rectangle scaled to (left, top, width, height), nearest pixel.
int32_t XdcStretchBits(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t srcLeft, int32_t srcBottom, int32_t srcWidth, int32_t srcHeight,
                       const QbitmapInfo& info, const void* bits, XdcColourUse use);
// The same transfer through an off-screen pixmap that is then copied to the window: the
// second way when a direct transfer fails. Returns false on failure.
bool XdcDrawViaPixmap(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height,
                      int32_t srcLeft, int32_t srcBottom, int32_t srcWidth, int32_t srcHeight,
                      const QbitmapInfo& info, const void* bits, XdcColourUse use);
