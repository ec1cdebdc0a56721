// WindowPresenter: the show in a window it was lent (a screen-saver daemon's window, a preview
// pane, the root window), drawn with Xlib alone.
//
// The index screen is scaled into an 8-bit output of the window's size, and that output goes
// through a 256-entry table of the window's own pixel values into an image (HostImage) that is
// copied into the window: a palette step rebuilds the table and re-colours the output once. No
// SDL and no GL are involved, so the cost is the same on every SDL implementation and nothing
// can hang in a video driver; the window's colormap, attributes and event masks are left as
// they were (see HostWindow for the one selection it makes, on its own connection). The
// window's resizes are followed; its destruction, or any X error, reads as OutputGone.
#pragma once

#include "platform/HostImage.h"
#include "platform/HostWindow.h"
#include "player/Presenter.h"

#include <vector>

class WindowPresenter : public Qpresenter {
  public:
    explicit WindowPresenter(unsigned long window) : window(window) {}
    ~WindowPresenter() override { Close(); }

    bool Open(const uint8_t* index, int32_t width, int32_t height) override;
    void Present(int32_t top, int32_t rows) override;
    void SetPalette(const Qpalette& palette) override;
    QoutputState Poll() override;
    void Close() override;

  private:
    // Builds the image and the output at the host's size and shows the whole index screen.
    bool Rebuild();
    // Reads the host's news before anything is drawn, so that no frame goes out at a size the
    // window no longer has; a resize rebuilds at once, and Poll reports what happened.
    void Follow();
    // Output rows top..top+rows-1 through the table into the image, then into the window.
    void Colour(int32_t top, int32_t rows);

    unsigned long window;
    HostWindow host;
    HostImage image;
    const uint8_t* index = nullptr;
    int32_t indexWidth = 0, indexHeight = 0;
    std::vector<uint8_t> output;     // the scaled index screen, the window's size, pitch = width
    uint32_t pixels[256] = {};       // palette entry -> the window's pixel value
    QoutputState state = OutputSame; // since the last Poll
};
