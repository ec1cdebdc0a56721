// ImgDevice: putting a picture onto a device context (an X window, platform/DeviceContext.h).
//
// The picture's own buffer is described as a device-independent bitmap and handed over
// directly when its rows need no padding; otherwise the rows are first copied bottom-up into
// a padded buffer. On a palette display (PseudoColor) a true-colour picture is first reduced
// to 8 bits with a palette of its own (ImgTo8Bit), which becomes the window's colormap.
//
//   QdrawRect whole{0, 0, 0, 0};              // corrected in place to the whole picture
//   ImgDrawRect(pic, whole, dc, 0, 0, 0, 0, ImgModePlain);
//   ImgDraw(pic, dc, 10, 10);                 // the same, at (10, 10) and the picture's size
#pragma once

#include "framework/image/ImgBasic.h"
#include "platform/DeviceContext.h"

#include <cstdint>

// Source rectangle in picture pixels, origin at the picture's top-left corner.
struct QdrawRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

bool DcIsPaletted(XdcHandle dc);
// Makes `table` (256 entries blue, green, red) the device's palette: entry i shows as pixel i.
// Replaces the palette made by the previous call. Nothing on a device without a palette.
void DcSetPalette(const Qpalette& table, XdcHandle dc);
// Row length in bytes of `width` pixels of `bits` bits, rounded up to `alignment` (a power of 2).
int32_t DibRowBytes(int32_t width, int32_t bits, int32_t alignment);
// Copies `rows` packed rows into a bottom-up bitmap with rows padded to 4 bytes. The padding
// bytes are not written.
void DibCopyRows(const void* source, void* destination, int32_t width, int32_t bits, int32_t rows);
// Guarded. Draws `rect` of the picture at (left, top), stretched to width x height when both
// are non-zero. `rect` is corrected in place (see ImgDevice.cpp). `mode` is the reduction mode
// for true-colour pictures on palette displays; error diffusion changes the picture's pixels.
void ImgDrawRect(Qimage& picture, QdrawRect& rect, XdcHandle dc, int32_t left, int32_t top,
                 int32_t width, int32_t height, int32_t mode);
void ImgDraw(Qimage& picture, XdcHandle dc, int32_t left, int32_t top);
