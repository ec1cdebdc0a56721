// Reading what an X window shows, as red, green, blue bytes, for tests that check drawings.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

// Pixels of (0, 0, width, height) of `window` as RGB triples, through the colormap of
// `colours` (the window whose colormap decides what the pixels look like).
inline std::vector<uint8_t> ReadRgb(Display* display, Window window, int width, int height,
                                    Window colours) {
    std::vector<uint8_t> rgb;
    XWindowAttributes attributes;
    XGetWindowAttributes(display, colours, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return rgb;
    const bool paletted = attributes.visual->c_class == PseudoColor;
    XColor table[256];
    if (paletted) {
        for (int i = 0; i < 256; ++i)
            table[i].pixel = static_cast<unsigned long>(i);
        XQueryColors(display, attributes.colormap, table, 256);
    }
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<uint8_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            if (paletted) {
                rgb.push_back(static_cast<uint8_t>(table[pixel & 255].red >> 8));
                rgb.push_back(static_cast<uint8_t>(table[pixel & 255].green >> 8));
                rgb.push_back(static_cast<uint8_t>(table[pixel & 255].blue >> 8));
            } else {
                rgb.push_back(channel(pixel, attributes.visual->red_mask));
                rgb.push_back(channel(pixel, attributes.visual->green_mask));
                rgb.push_back(channel(pixel, attributes.visual->blue_mask));
            }
        }
    }
    XDestroyImage(image);
    return rgb;
}
