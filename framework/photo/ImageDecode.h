// ImageDecode: image files to plain 24-bit pixels, through libvips, for the pack builder and
// the show's photo folder.
//
// Reads PNG, JPEG (also CMYK and progressive), GIF (first frame), BMP (also RLE and top-down),
// TGA, TIFF, WebP, HEIC and AVIF. The picture comes out upright (EXIF orientation applied),
// in sRGB, transparency flattened onto black. Other formats are refused even where libvips
// could read them, so that a stray PDF or SVG never reaches a complex renderer.
//
// A picture is refused from its header, before any pixel is decoded, when it would decode to
// more than ImageDecodeMaxSide pixels a side or ImageDecodeMaxPixels in all: a file of a few
// bytes must not be able to claim gigabytes.
//
// `fitWidth` x `fitHeight` is the size the caller brings the picture to afterwards. JPEG and
// WebP are decoded at 1/2, 1/4 or 1/8 scale when the picture stays at least that large, which
// is most of the speed of a build. 0 x 0 decodes at full size.
//
// Safe to call from several threads at once; no framework state is touched. libvips's own
// start is not safe against other threads using it meanwhile, so a program that decodes on
// several threads calls ImageDecodeStart first, on one thread, and ImageDecodeThreadEnd at the
// end of each decoding thread.
//
//   DecodedImage image;
//   std::string reason;
//   if (!ImageDecode("photo.jpg", 640, 480, image, reason)) report("photo.jpg: " + reason);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

constexpr int32_t ImageDecodeMaxSide = 30000;         // pixels; the pack format's limit
constexpr int64_t ImageDecodeMaxPixels = 120'000'000; // a 100-megapixel camera's photo fits

// Rows from the top, no padding, three bytes a pixel: blue, green, red (the Qimage layout).
struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;
};

// Starts libvips, once per process (later calls only repeat the outcome); false with the
// reason when it cannot start. ImageMagick (BMP and TGA) keeps the pixels that do not fit its
// memory limit in a temporary folder of the process's own ($TMPDIR, else /tmp), removed when the
// process ends, and takes at most 1 GiB of disk there. Such folders left by this user's processes
// that were killed are removed here.
bool ImageDecodeStart(std::string& reason);

// Names that folder and that limit in the environment, where ImageMagick reads them; once per
// process. glibc's setenv is not safe beside another thread's getenv, so a program that starts
// threads before its first decode (the player: its stop watchdog) calls this before its first
// thread; ImageDecodeStart calls it too, for a program that decodes before any thread.
void ImageDecodeSetEnvironment();

// Frees what libvips keeps for the calling thread. Does nothing on a thread that never decoded
// (libvips may not even have started then).
void ImageDecodeThreadEnd();

// Told, once the header is read and before any pixel is decoded, how many bytes decoding the
// file will hold at most: the decoded picture, and the decoder's own copy where it needs one
// (a GIF, WebP or HEIF frame, a picture that must be turned, ImageMagick's pixels). It may wait
// until that much memory is free to use. False refuses the file: the reason then says how much
// memory it would take.
using ImageDecodeAdmit = std::function<bool(int64_t bytes)>;

// Asked between strips of rows while the pixels are decoded; true ends the decode with the
// reason "stopped". The header, a picture that must be turned (read whole at its first strip)
// and ImageMagick's reading of a BMP or TGA are not cut short.
using ImageDecodeCancel = std::function<bool()>;

// Decodes `path`. On failure `reason` says why in plain words, without the file name.
bool ImageDecode(const std::string& path, int32_t fitWidth, int32_t fitHeight, DecodedImage& image,
                 std::string& reason, const ImageDecodeAdmit& admit = {},
                 const ImageDecodeCancel& cancel = {});
