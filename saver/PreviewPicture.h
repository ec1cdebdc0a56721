// PreviewPicture: the built-in picture that the preview paints, in picture-block form
// (16-byte header of width, height, bytes per pixel and packing flag, then the pixels).
// Load it with ImgFromBlock(PreviewPicture, picture): 160 x 120 pixels at 24 bits. The build
// makes its definition from saver/PreviewPicture.png (tools/vorlablock.cpp).
#pragma once

#include <cstdint>

constexpr int32_t PreviewPictureSize = 57616; // 16 header bytes + 160 * 120 * 3 pixel bytes
extern const uint8_t PreviewPicture[PreviewPictureSize];
