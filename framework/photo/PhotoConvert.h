// PhotoConvert: one image file to the show's picture, off the show's thread.
//
// The same steps as vorlapack's build: decoded upright through ImageDecode (bounded by its
// header, at a reduced scale where that stays at least the show's size), resized by nearest
// neighbour to ShowWidth x ShowHeight and made grey exactly as ImgToShow makes them, so that the
// plain picture is byte for byte a pack record's. Then the flow steps asked for (PhotoSteps.h).
// No framework state is touched: the pixels stay in plain buffers until the show's thread copies
// them into a picture record.
//
//   PhotoPicture picture;
//   std::string reason;
//   if (!PhotoConvert("photo.jpg", PhotoSteps::All(), picture, reason)) skip(reason);
#pragma once

#include "framework/photo/ImageDecode.h"
#include "framework/photo/PhotoSteps.h"

#include <string>
#include <vector>

struct PhotoPicture {
    std::vector<uint8_t> grey; // ShowWidth x ShowHeight levels, rows from the top
    PhotoThumbnail thumbnail{};
};

// Brings a decoded picture to the show's picture and runs `steps` on it.
void PhotoFromDecoded(const DecodedImage& image, const PhotoSteps& steps, PhotoPicture& picture);

// The most memory one conversion may take to decode its file: bytes. One show converts one photo
// at a time, so this bounds the show's decoding (one show runs per monitor). A photo that would
// take more is skipped; a camera's JPEG of any size is decoded at a reduced scale and fits.
constexpr int64_t PhotoDecodeBudget = int64_t(256) << 20;

// Decodes and converts `path`, within PhotoDecodeBudget; false with the reason ("stopped" when
// `cancel` said so).
bool PhotoConvert(const std::string& path, const PhotoSteps& steps, PhotoPicture& picture,
                  std::string& reason, const ImageDecodeCancel& cancel = {});
