// HostImage: an image in a host window's own pixel format, and its transfer into that window.
//
// The image has the window's visual and depth, so the server copies it as it is: no colormap
// and no conversion on either side. It lives in shared memory (MIT-SHM) when the server offers
// it, and in ordinary memory (sent with XPutImage) otherwise. Only TrueColor visuals with 16 or
// 32 bits per pixel (depth 16, 24 or 32) are handled; for anything else Create says so.
// The unit draws with a graphics context of its own and touches nothing of the window.
//
//   HostImage image;
//   if (image.Create(host, host.Width(), host.Height(), error)) {
//       uint32_t white = image.PixelOf(255, 255, 255);
//       ...write pixels through Row(y), image.BytesPerPixel() bytes each...
//       image.Put(left, top, columns, rows);
//   }   // the destructor frees the image, its memory and the graphics context
#pragma once

#include <cstdint>
#include <string>

class HostWindow;
struct _XImage;
struct _XGC;

class HostImage {
  public:
    HostImage() = default;
    HostImage(const HostImage&) = delete;
    HostImage& operator=(const HostImage&) = delete;
    ~HostImage() { Destroy(); }

    // An image of width x height pixels for `host`; false, with the reason in `error`, when
    // the window's visual is not one this unit handles or the memory cannot be had.
    bool Create(HostWindow& host, int32_t width, int32_t height, std::string& error);
    void Destroy();

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    int32_t BytesPerPixel() const { return bytesPerPixel; } // 2 or 4
    uint8_t* Row(int32_t y) const;
    // The pixel value of a colour (0..255 per channel) in the window's visual.
    uint32_t PixelOf(uint8_t red, uint8_t green, uint8_t blue) const;
    // Copies columns left..left+columns-1 of rows top..top+rows-1 into the window at the same
    // place (from a shared image, those rows whole, which the server copies faster) and waits
    // until the server has them, so that the memory may be written again at once.
    void Put(int32_t left, int32_t top, int32_t columns, int32_t rows);
    bool Shared() const { return shared; }

  private:
    HostWindow* host = nullptr;
    _XImage* image = nullptr;
    _XGC* gc = nullptr;
    bool shared = false;
    int32_t width = 0, height = 0, bytesPerPixel = 0;
    void* segmentInfo = nullptr;
    uint32_t masks[3] = {0, 0, 0}; // red, green, blue
};
