#include "player/WindowPresenter.h"

#include "player/RateOverlay.h"

#include <cstring>

bool WindowPresenter::Open(const uint8_t* screen, int32_t width, int32_t height) {
    index = screen;
    indexWidth = width;
    indexHeight = height;
    std::memset(pixels, 0, sizeof pixels);
    state = OutputSame;
    if (!host.Open(window, error)) return false;
    if (!Rebuild()) {
        Close();
        return false;
    }
    return true;
}

bool WindowPresenter::Rebuild() {
    if (!image.Create(host, host.Width(), host.Height(), error)) return false;
    const int32_t width = image.Width(), height = image.Height();
    output.assign(size_t(width) * size_t(height), 0);
    ScaleSetup(scale, indexWidth, indexHeight, width, height);
    ScaleFill(scale, index, indexWidth, output.data(), width);
    Colour(0, height);
    return true;
}

void WindowPresenter::Colour(int32_t top, int32_t rows) {
    const int32_t width = image.Width();
    const uint8_t* from = output.data() + size_t(top) * size_t(width);
    for (int32_t y = top; y < top + rows; ++y, from += width) {
        if (image.BytesPerPixel() == 4) {
            uint32_t* to = reinterpret_cast<uint32_t*>(image.Row(y));
            for (int32_t x = 0; x < width; ++x)
                to[x] = pixels[from[x]];
        } else {
            uint16_t* to = reinterpret_cast<uint16_t*>(image.Row(y));
            for (int32_t x = 0; x < width; ++x)
                to[x] = uint16_t(pixels[from[x]]);
        }
    }
    if (!rate.empty()) {
        const int32_t pitch = image.Height() > 1
                                  ? int32_t((image.Row(1) - image.Row(0)) / image.BytesPerPixel())
                                  : width;
        if (image.BytesPerPixel() == 4) {
            const uint32_t paper = image.PixelOf(0, 0, 0);
            RateDraw(reinterpret_cast<uint32_t*>(image.Row(0)), pitch, scale, rate,
                     uint32_t(image.PixelOf(255, 255, 255)), &paper, top, rows);
        } else {
            const uint16_t paper = uint16_t(image.PixelOf(0, 0, 0));
            RateDraw(reinterpret_cast<uint16_t*>(image.Row(0)), pitch, scale, rate,
                     uint16_t(image.PixelOf(255, 255, 255)), &paper, top, rows);
        }
    }
    image.Put(top, rows);
}

void WindowPresenter::Follow() {
    int32_t width = 0, height = 0;
    const HostChange change = host.Poll(width, height);
    if (change == HostResized && state != OutputGone)
        state = Rebuild() ? OutputResized : OutputGone;
    if (change == HostGone || host.Failed()) state = OutputGone;
}

void WindowPresenter::Present(int32_t top, int32_t rows) {
    Follow();
    if (state == OutputGone) return;
    int32_t outTop = 0, outRows = 0;
    ScaleRowsFor(scale, top, rows, outTop, outRows);
    if (outRows <= 0 || output.empty()) return;
    ScaleRows(scale, index, indexWidth, output.data(), image.Width(), outTop, outRows);
    Colour(scale.Top + outTop, outRows);
}

void WindowPresenter::SetPalette(const Qpalette& palette) {
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(&palette);
    for (int i = 0; i < 256; ++i)
        pixels[i] = image.PixelOf(entries[3 * i + 2], entries[3 * i + 1], entries[3 * i]);
    Follow();
    if (state != OutputGone && !output.empty()) Colour(0, image.Height());
}

QoutputState WindowPresenter::Poll() {
    Follow();
    const QoutputState seen = state;
    if (state == OutputResized) state = OutputSame;
    return seen;
}

void WindowPresenter::Close() {
    image.Destroy();
    host.Close();
    output.clear();
}
