/*
 * Colours an index screen through a palette table into an image and copies the rectangle that
 * changed into a window it was lent. Attach, Present and SetPalette call Follow for the window's
 * news before they draw, then pass what IndexColour wrote to Show. Follow leaves a resize or a
 * loss in state, where Poll picks it up. A rebuild clears index, so Present and SetPalette draw
 * nothing more until the next Attach.
 */
#include "player/WindowPresenter.h"

#include "player/RateOverlay.h"

bool WindowPresenter::Open(int32_t, int32_t) {
    index = nullptr;
    state = OutputSame;
    if (!host.Open(window, error)) return false;
    if (!Rebuild()) {
        Close();
        return false;
    }
    return true;
}

bool WindowPresenter::Rebuild() {
    index = nullptr;
    int32_t newWidth = host.Width(), newHeight = host.Height();
    // The clamp can change the size, so width and height are read back from the image that was
    // made.
    OutputClamp(newWidth, newHeight);
    if (!image.Create(host, newWidth, newHeight, error)) return false;
    width = image.Width();
    height = image.Height();
    colour.Reset(width, height);
    return true;
}

QcolourImage WindowPresenter::Target() const {
    // Measured between two rows so that padding counts; an image one row high has no second row,
    // and its width in bytes stands in.
    const int32_t pitch =
        height > 1 ? int32_t(image.Row(1) - image.Row(0)) : width * image.BytesPerPixel();
    return QcolourImage{image.Row(0), pitch, image.BytesPerPixel()};
}

void WindowPresenter::Show(QcolourRect written) {
    if (!rate.empty() && written.Height > 0) {
        const QcolourImage target = Target();
        // RateDraw takes its pitch in pixels: 2560 bytes at 4 bytes per pixel give 640.
        const int32_t pitch = target.pitch / target.bytesPerPixel;
        if (target.bytesPerPixel == 4) {
            const uint32_t paper = image.PixelOf(0, 0, 0);
            RateDraw(reinterpret_cast<uint32_t*>(target.pixels), pitch, width, height, rate,
                     uint32_t(image.PixelOf(255, 255, 255)), &paper, written.Top, written.Height);
        } else {
            const uint16_t paper = uint16_t(image.PixelOf(0, 0, 0));
            RateDraw(reinterpret_cast<uint16_t*>(target.pixels), pitch, width, height, rate,
                     uint16_t(image.PixelOf(255, 255, 255)), &paper, written.Top, written.Height);
        }
    }
    image.Put(written.Left, written.Top, written.Width, written.Height);
}

void WindowPresenter::Attach(const uint8_t* screen) {
    Follow();
    if (state == OutputGone) return;
    index = screen;
    colour.Reset(width, height);
    if (index != nullptr) Show(colour.Rows(index, Target(), 0, height));
}

void WindowPresenter::Follow() {
    int32_t newWidth = 0, newHeight = 0;
    const HostChange change = host.Poll(newWidth, newHeight);
    if (change == HostResized && state != OutputGone)
        state = Rebuild() ? OutputResized : OutputGone;
    // Tested last, so a loss overrides a resize just noted; OutputGone then lasts until the next
    // Open.
    if (change == HostGone || host.Failed()) state = OutputGone;
}

void WindowPresenter::Present(int32_t top, int32_t rows) {
    Follow();
    if (state == OutputGone || index == nullptr) return;
    Show(colour.Rows(index, Target(), top, rows));
}

void WindowPresenter::SetPalette(const Qpalette& palette) {
    uint32_t table[256];
    PaletteTable(palette, table, [&](uint8_t red, uint8_t green, uint8_t blue) {
        return image.PixelOf(red, green, blue);
    });
    Follow();
    // A table set while no screen is attached still counts: the next one is coloured with it.
    const bool changed = colour.SetTable(table);
    if (state == OutputGone || index == nullptr || !changed) return;
    Show(colour.Palette(index, Target()));
}

QoutputState WindowPresenter::Poll() {
    Follow();
    const QoutputState seen = state;
    // A resize is reported once, a loss at every call.
    if (state == OutputResized) state = OutputSame;
    return seen;
}

void WindowPresenter::Close() {
    // The image goes before the host it was created on.
    image.Destroy();
    host.Close();
    index = nullptr;
    width = 0;
    height = 0;
}
