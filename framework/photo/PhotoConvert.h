// PhotoConvert: one image file to the show's picture of a photo, off the show's thread.
//
// A photo is shown as a photo: at the output's own size (a PhotoFrame), its aspect kept. By
// default it covers the frame, scaled until both sides reach the frame's and cut evenly at the
// two edges that overflow; with `whole` ("fit whole photo") it is scaled to fit inside the frame
// and the rest of the frame holds level 0, which the palette keeps black: bars. The file is
// decoded upright through ImageDecode (bounded by its header, at a reduced scale where that
// stays at least the frame's size), made grey as ImgToShow makes a pack's pictures grey, and
// resampled with a tent filter as wide as a source pixel or an output pixel, whichever is the
// larger, so that a photo made smaller loses its finest detail evenly instead of aliasing into
// noise. Then the flow steps asked for (PhotoSteps.h) run on the photo's area, bars left out.
// No framework state is touched: the pixels stay in plain buffers until the show's thread copies
// them into a picture record.
//
//   PhotoPicture picture;
//   std::string reason;
//   if (!PhotoConvert("photo.jpg", {1920, 1080}, PhotoSteps::All(), picture, reason))
//       skip(reason);
#pragma once

#include "framework/photo/ImageDecode.h"
#include "framework/photo/PhotoSteps.h"

#include <string>
#include <vector>

// The largest output a photo is converted for, each side: an 8K screen.
constexpr int32_t PhotoMaxSide = 7680;

// Where a photo is shown.
struct PhotoFrame {
    int32_t width = 0;  // pixels, 1..PhotoMaxSide
    int32_t height = 0; // rows, 1..PhotoMaxSide
    bool whole = false; // the whole photo with bars, instead of covering the frame
    bool operator==(const PhotoFrame& other) const {
        return width == other.width && height == other.height && whole == other.whole;
    }
    bool operator!=(const PhotoFrame& other) const { return !(*this == other); }
};

struct PhotoPicture {
    int32_t width = 0; // the frame's size
    int32_t height = 0;
    std::vector<uint8_t> grey;  // width x height levels, rows from the top
    PhotoThumbnail thumbnail{}; // of the photo's area
};

// The part of `frame` that a photo of sourceWidth x sourceHeight fills: all of it when it
// covers, the centred rectangle of its aspect (at least 1 x 1) when it is shown whole.
struct PhotoArea {
    int32_t left, top, width, height;
};
PhotoArea PhotoAreaOf(int32_t sourceWidth, int32_t sourceHeight, const PhotoFrame& frame);

// Resamples the source rectangle (cropLeft, cropTop, cropWidth, cropHeight) of a width x height
// grey map to outWidth x outHeight levels with the tent filter above.
void PhotoResample(const uint8_t* grey, int32_t width, int32_t height, double cropLeft,
                   double cropTop, double cropWidth, double cropHeight, uint8_t* out,
                   int32_t outWidth, int32_t outHeight);

// Brings a decoded picture to `frame` and runs `steps` on it.
void PhotoFromDecoded(const DecodedImage& image, const PhotoFrame& frame, const PhotoSteps& steps,
                      PhotoPicture& picture);

// The most memory one conversion may take to decode its file: bytes. One show converts one photo
// at a time, so this bounds the show's decoding (one show runs per monitor). A photo that would
// take more is skipped; a camera's JPEG of any size is decoded at a reduced scale and fits.
constexpr int64_t PhotoDecodeBudget = int64_t(256) << 20;

// Decodes and converts `path`, within PhotoDecodeBudget; false with the reason ("stopped" when
// `cancel` said so).
bool PhotoConvert(const std::string& path, const PhotoFrame& frame, const PhotoSteps& steps,
                  PhotoPicture& picture, std::string& reason, const ImageDecodeCancel& cancel = {});
