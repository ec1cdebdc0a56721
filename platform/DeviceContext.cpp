// DeviceContext: device-independent bitmaps drawn through XImages in the server's pixel format.
#include "platform/DeviceContext.h"

#include "platform/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

// Made by XdcForWindow and released by XdcFree. It owns only the graphics context; the connection
// and the window belong to others and have to outlive it.
struct XdcDevice {
    Display* display;
    Window window;
    GC gc;
    Visual* visual;
    int depth;
};

// Keeps its own display pointer, so a palette can be deleted without a device context, even after
// XdcFree.
struct XdcPaletteRecord {
    Display* display;
    Colormap colormap;
};

namespace {

// One channel of a TrueColor pixel: where its mask starts and how many bits it has.
struct Channel {
    int shift;
    int bits;
};

// Counts the zero bits below the mask, then the run of ones: 0xF800 gives shift 11 and 5 bits. An
// empty mask has to return early, since the first loop would never meet a 1 bit.
Channel ChannelOf(unsigned long mask) {
    Channel channel{0, 0};
    if (mask == 0) return channel;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++channel.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++channel.bits;
    }
    return channel;
}

// Scales an 8-bit value to the channel's width and moves it under the mask. With 5 bits at shift
// 11, 200 becomes 200 >> 3 = 25, then 25 << 11 = 51200; with 10 bits it is widened to 800 first. A
// channel of 0 bits shifts the whole value out and adds nothing.
unsigned long Place(uint8_t value, Channel channel) {
    const unsigned long scaled = channel.bits >= 8
                                     ? static_cast<unsigned long>(value) << (channel.bits - 8)
                                     : value >> (8 - channel.bits);
    return scaled << channel.shift;
}

uint8_t Expand(uint32_t value, Channel channel) {
    // Widens a channel of `bits` bits to 8 bits by repeating its top bits.
    if (channel.bits == 0) return 0;
    value = (value >> channel.shift) & ((1u << channel.bits) - 1);
    if (channel.bits >= 8) return static_cast<uint8_t>(value >> (channel.bits - 8));
    // A plain shift would stop short of full intensity: for 5 bits, 31 becomes 248, and only 248 |
    // 248 >> 5 reaches 255. In the same way 16 gives 128 | 4 = 132.
    uint32_t wide = value << (8 - channel.bits);
    wide |= wide >> channel.bits;
    wide |= wide >> (2 * channel.bits);
    return static_cast<uint8_t>(wide);
}

// Reads source pixels of one bitmap as device pixels.
class PixelSource {
  public:
    // Works out once per draw what Pixel needs for every pixel. Pixel checks nothing itself, so a
    // caller has to ask Usable first and keep x and y within Width and Height.
    PixelSource(const XdcDevice& dc, const QbitmapInfo& info, const void* bits, XdcColourUse use)
        : info_(info), bits_(static_cast<const uint8_t*>(bits)), use_(use) {
        width_ = info.width;
        height_ = info.height < 0 ? -info.height : info.height;
        // Five pixels at 24 bits make 120 bits, rounded up to four 32-bit words, so the row takes
        // 16 bytes. The product is formed in 64 bits so that a wide bitmap cannot overflow it.
        stride_ = ((static_cast<int64_t>(width_) * info.bitCount + 31) / 32) * 4;
        paletted_ = dc.visual->c_class == PseudoColor;
        red_ = ChannelOf(dc.visual->red_mask);
        green_ = ChannelOf(dc.visual->green_mask);
        blue_ = ChannelOf(dc.visual->blue_mask);
        uint32_t masks[3] = {0x7C00, 0x3E0, 0x1F}; // 16-bit BI_RGB is 5-5-5
        // The masks lie in a byte array of a packed struct, so they are copied out; reading them
        // through a uint32_t pointer would break alignment and aliasing rules.
        if (info.bitCount == 16 && info.compression == XdcBiBitfields)
            std::memcpy(masks, info.colours, sizeof masks);
        in16_[0] = ChannelOf(masks[0]);
        in16_[1] = ChannelOf(masks[1]);
        in16_[2] = ChannelOf(masks[2]);
    }

    // Whether this device can show this bitmap: palette indexes need a paletted device and
    // only 8-bit bitmaps carry them; colours need a TrueColor device.
    bool Usable() const {
        const int b = info_.bitCount;
        if (width_ <= 0 || height_ <= 0 || bits_ == nullptr) return false;
        if (use_ == XdcPaletteColours) return paletted_ && b == 8;
        return !paletted_ && (b == 8 || b == 16 || b == 24 || b == 32);
    }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // The device pixel of column x and row y (counted from the top of the bitmap).
    unsigned long Pixel(int32_t x, int32_t y) const {
        // With 3 rows stored from the bottom, y = 0 reads row 2, the last in memory.
        const int32_t row = info_.height < 0 ? y : height_ - 1 - y;
        const uint8_t* p = bits_ + row * stride_ + static_cast<int64_t>(x) * (info_.bitCount / 8);
        uint8_t blue;
        uint8_t green;
        uint8_t red;
        switch (info_.bitCount) {
        case 8:
            if (use_ == XdcPaletteColours) {
                // Entries are two bytes wide here, so byte value 3 selects bytes 6 and 7 of the
                // table. The index is already the device pixel, because XdcCreatePalette stores
                // entry i at pixel i, and it must not go through Place.
                uint16_t index;
                std::memcpy(&index, info_.colours + 2 * p[0], 2);
                return index;
            }
            blue = info_.colours[4 * p[0]];
            green = info_.colours[4 * p[0] + 1];
            red = info_.colours[4 * p[0] + 2];
            break;
        case 16: {
            // Pixels are stored low byte first; joining the bytes by hand gives the same value
            // whatever the host's byte order.
            const uint32_t v = p[0] | (p[1] << 8);
            red = Expand(v, in16_[0]);
            green = Expand(v, in16_[1]);
            blue = Expand(v, in16_[2]);
            break;
        }
        default: // 24 and 32 bits: blue, green, red (and one unused byte)
            blue = p[0];
            green = p[1];
            red = p[2];
            break;
        }
        return Place(red, red_) | Place(green, green_) | Place(blue, blue_);
    }

  private:
    // Held by reference, like the pixels behind bits_, so both have to outlive this object.
    // BuildImage keeps it for one conversion only.
    const QbitmapInfo& info_;
    const uint8_t* bits_;
    XdcColourUse use_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t stride_ = 0;
    bool paletted_ = false;
    Channel red_{}, green_{}, blue_{};
    Channel in16_[3]{};
};

// Converts the source rectangle (left, top from the top edge, srcWidth x srcHeight) to an
// XImage of width x height, nearest pixel; source pixels outside the bitmap become pixel 0.
XImage* BuildImage(const XdcDevice& dc, int32_t width, int32_t height, int32_t srcLeft,
                   int32_t srcTop, int32_t srcWidth, int32_t srcHeight, const QbitmapInfo& info,
                   const void* bits, XdcColourUse use) {
    PixelSource source(dc, info, bits, use);
    // Zero sizes are refused here because width and height serve as divisors below.
    if (!source.Usable() || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return nullptr;
    XImage* image =
        XCreateImage(dc.display, dc.visual, static_cast<unsigned>(dc.depth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image == nullptr) return nullptr;
    // The buffer has to come from malloc, since XDestroyImage frees it along with the image.
    // XCreateImage worked out bytes_per_line itself, having been passed 0 for it.
    image->data = static_cast<char*>(
        std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return nullptr;
    }
    for (int32_t y = 0; y < height; ++y) {
        // Rounds down: 2 source rows stretched to 4 are read as 0, 0, 1, 1, and 4 rows shrunk to 2
        // as 0, 2.
        const int32_t sy =
            srcTop + static_cast<int32_t>(static_cast<int64_t>(y) * srcHeight / height);
        const bool rowInside = sy >= 0 && sy < source.Height();
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx =
                srcLeft + static_cast<int32_t>(static_cast<int64_t>(x) * srcWidth / width);
            const bool inside = rowInside && sx >= 0 && sx < source.Width();
            XPutPixel(image, x, y, inside ? source.Pixel(sx, sy) : 0);
        }
    }
    return image;
}

// Turns a position counted from the bottom into the first row counted from the top: of 100 rows,
// srcBottom 10 and srcHeight 20 give 70, so rows 70 to 89 are drawn. A rectangle reaching above
// the bitmap gives a negative row, which BuildImage fills with pixel 0.
int32_t TopOf(const QbitmapInfo& info, int32_t srcBottom, int32_t srcHeight) {
    const int32_t rows = info.height < 0 ? -info.height : info.height;
    return rows - srcBottom - srcHeight;
}

// Takes over the image and destroys it whether or not the draw worked, so the caller must not use
// it afterwards. XPutImage only queues a request; the result comes from XdSync.
bool Put(const XdcDevice& dc, Drawable target, XImage* image, int32_t left, int32_t top) {
    XPutImage(dc.display, target, dc.gc, image, 0, 0, left, top,
              static_cast<unsigned>(image->width), static_cast<unsigned>(image->height));
    XDestroyImage(image);
    return XdSync();
}

} // namespace

XdcHandle XdcForWindow(unsigned long window) {
    Display* display = XdConnection();
    XWindowAttributes attributes;
    // The window is looked up before its attributes are requested, because Xlib reports a missing
    // window through its error handler, which by default ends the program.
    if (display == nullptr || !XdWindowExists(window) ||
        !XGetWindowAttributes(display, window, &attributes))
        return nullptr;
    auto* dc = new XdcDevice{display, window, nullptr, attributes.visual, attributes.depth};
    dc->gc = XCreateGC(display, window, 0, nullptr);
    return dc;
}

void XdcFree(XdcHandle dc) {
    if (dc == nullptr) return;
    XFreeGC(dc->display, dc->gc);
    XFlush(dc->display);
    delete dc;
}

bool XdcPaletted(XdcHandle dc) {
    return dc != nullptr && dc->visual->c_class == PseudoColor;
}

XdcPalette XdcCreatePalette(XdcHandle dc, const uint8_t (&rgb)[256][3]) {
    if (!XdcPaletted(dc)) return nullptr;
    // AllocAll makes every cell writable from the start, which XStoreColors needs to put entry i
    // at pixel i.
    const Colormap colormap = XCreateColormap(dc->display, dc->window, dc->visual, AllocAll);
    if (colormap == None) return nullptr;
    XColor colours[256];
    // A visual with a smaller map takes only the first entries; storing beyond its last cell would
    // be an X error.
    const int count = dc->visual->map_entries < 256 ? dc->visual->map_entries : 256;
    for (int i = 0; i < count; ++i) {
        colours[i].pixel = static_cast<unsigned long>(i);
        // X intensities have 16 bits. Multiplying by 257 repeats the byte in both halves, so 255
        // becomes 65535 and 128 becomes 32896.
        colours[i].red = static_cast<unsigned short>(rgb[i][0] * 257);
        colours[i].green = static_cast<unsigned short>(rgb[i][1] * 257);
        colours[i].blue = static_cast<unsigned short>(rgb[i][2] * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(dc->display, colormap, colours, count);
    return new XdcPaletteRecord{dc->display, colormap};
}

void XdcDeletePalette(XdcPalette palette) {
    if (palette == nullptr) return;
    // If this colormap is still selected into a window, the X server leaves that window without
    // one.
    XFreeColormap(palette->display, palette->colormap);
    delete palette;
}

void XdcSelectPalette(XdcHandle dc, XdcPalette palette) {
    if (dc == nullptr || palette == nullptr) return;
    XSetWindowColormap(dc->display, dc->window, palette->colormap);
}

void XdcRealizePalette(XdcHandle dc) {
    XWindowAttributes attributes;
    // The colormap is read back from the window, since the context does not record which palette
    // was selected.
    if (dc == nullptr || !XGetWindowAttributes(dc->display, dc->window, &attributes)) return;
    // Without a window manager nobody installs a window's colormap; do it ourselves.
    XInstallColormap(dc->display, attributes.colormap);
}

void XdcFillBlack(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (dc == nullptr || width <= 0 || height <= 0) return;
    // The colour stays set in the shared graphics context. Later bitmap draws do not suffer, as
    // XPutImage with ZPixmap data and XCopyArea ignore the foreground.
    XSetForeground(dc->display, dc->gc, BlackPixel(dc->display, DefaultScreen(dc->display)));
    XFillRectangle(dc->display, dc->window, dc->gc, left, top, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XFlush(dc->display);
}

int32_t XdcSetBits(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height,
                   int32_t srcLeft, int32_t srcBottom, const QbitmapInfo& info, const void* bits,
                   XdcColourUse use) {
    // Equal source and target sizes reduce the scaling to y * height / height = y.
    return XdcStretchBits(dc, left, top, width, height, srcLeft, srcBottom, width, height, info,
                          bits, use);
}

int32_t XdcStretchBits(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t srcLeft, int32_t srcBottom, int32_t srcWidth, int32_t srcHeight,
                       const QbitmapInfo& info, const void* bits, XdcColourUse use) {
    if (dc == nullptr) return 0;
    XImage* image = BuildImage(*dc, width, height, srcLeft, TopOf(info, srcBottom, srcHeight),
                               srcWidth, srcHeight, info, bits, use);
    if (image == nullptr) return 0;
    // Counts target rows, not source rows.
    return Put(*dc, dc->window, image, left, top) ? height : 0;
}

bool XdcDrawViaPixmap(XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height,
                      int32_t srcLeft, int32_t srcBottom, int32_t srcWidth, int32_t srcHeight,
                      const QbitmapInfo& info, const void* bits, XdcColourUse use) {
    if (dc == nullptr) return false;
    XImage* image = BuildImage(*dc, width, height, srcLeft, TopOf(info, srcBottom, srcHeight),
                               srcWidth, srcHeight, info, bits, use);
    if (image == nullptr) return false;
    // The pixmap takes the window's depth, because both the graphics context and XCopyArea require
    // matching depths.
    const Pixmap pixmap =
        XCreatePixmap(dc->display, dc->window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), static_cast<unsigned>(dc->depth));
    bool drawn = Put(*dc, pixmap, image, 0, 0);
    XCopyArea(dc->display, pixmap, dc->window, dc->gc, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height), left, top);
    // XdSync stands first so that it runs even after a failed put; the other order would skip it
    // and leave the copy's outcome unread.
    drawn = XdSync() && drawn;
    XFreePixmap(dc->display, pixmap);
    XFlush(dc->display);
    return drawn;
}
