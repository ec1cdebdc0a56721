// ImgBlock: pictures carried as constant data inside a program, in the picture-block form:
// a 16-byte little-endian header (width, height, bytes per pixel, packing flag 0), for
// 1 byte per pixel the 768-byte palette (blue, green, red), then the pixels, rows top to
// bottom without padding.
//
//   Qimage pic;
//   ImgClear(pic);
//   ImgFromBlock(PreviewPicture, pic);   // 160 x 120 at 24 bits
#pragma once

#include "framework/image/ImgBasic.h"

// Guarded. Gives `image` the block's geometry, palette and pixels. A packing flag other than
// 0 fails with "Not supported." (AreaGeneral, GenNotSupported).
void ImgFromBlock(const void* block, Qimage& image);
