// WindowPresenter: the show in a window it was lent (a screen-saver daemon's window, a preview
// pane, the root window), drawn with Xlib alone.
//
// The index screen has the window's size and goes through a 256-entry table of the window's own
// pixel values (IndexColour) into an image (HostImage) that is copied into the window: a palette
// step rebuilds the table and re-colours what it changes. No SDL and no GL are involved, so the
// cost is the same on every SDL implementation and nothing can hang in a video driver; the
// window's colormap, attributes and event masks are left as they were (see HostWindow for the
// one selection it makes, on its own connection). A resize of the window makes the image again
// at the new size and reads as OutputResized; its destruction, or any X error, as OutputGone.
#pragma once

#include "platform/HostImage.h"
#include "platform/HostWindow.h"
#include "player/IndexColour.h"
#include "player/Presenter.h"

class WindowPresenter : public Qpresenter {
  public:
    explicit WindowPresenter(unsigned long window) : window(window) {}
    ~WindowPresenter() override { Close(); }

    bool Open(int32_t wishWidth, int32_t wishHeight) override;
    void Attach(const uint8_t* index) override;
    void Present(int32_t top, int32_t rows) override;
    void SetPalette(const Qpalette& palette) override;
    QoutputState Poll() override;
    void Close() override;

  private:
    // Makes the image at the host's size; nothing is drawn until an index screen is attached.
    bool Rebuild();
    // Reads the host's news before anything is drawn, so that no frame goes out at a size the
    // window no longer has; a resize rebuilds at once, and Poll reports what happened.
    void Follow();
    // The rate over the rows of `written`, then that rectangle into the window.
    void Show(QcolourRect written);
    QcolourImage Target() const;

    unsigned long window;
    HostWindow host;
    HostImage image;
    IndexColour colour;
    const uint8_t* index = nullptr;  // width x height; null until attached
    QoutputState state = OutputSame; // since the last Poll
};
