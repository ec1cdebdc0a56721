// SdlPresenter: the show on the full screen, through SDL 1.2 (the classic library or
// sdl12-compat, whichever libSDL-1.2.so.0 is).
//
// The output is an SDL surface at the desktop's current size (no mode switch). On the classic
// library it has 32-bit pixels, which the presenter colours through the palette itself
// (IndexColour), as the window presenter does, and SDL only puts it on the screen; on
// sdl12-compat, which converts every frame into SDL 2's texture anyway, it is 8-bit, and SDL's
// physical palette colours it on the way (32-bit there too when the frame rate is drawn). The
// driver is x11, or the desktop driver $SDL_VIDEODRIVER names (x11, wayland: sdl12-compat passes it
// on to SDL 2; dummy for tests); SDL's text-mode drivers would print the show as escape codes on a
// terminal, so any other value gets x11. Without `fullScreen` the surface is a plain window of the
// size wished for (the dummy driver's tests). It never opens anything once a quit signal has
// arrived, nor while another client holds the input grab. Failures write one trace line "Error in
// <tag>: <SDL's error text>" and leave that text in Error(). Input and the cursor belong to
// SdlInput.
#pragma once

#include "player/IndexColour.h"
#include "player/Presenter.h"

struct SDL_Surface;

class SdlPresenter : public Qpresenter {
  public:
    // `withRate`: the frame rate will be drawn (--fps), in white on black, which only a 32-bit
    // surface keeps: on an 8-bit one every colour but index 0's moves with the palette.
    explicit SdlPresenter(bool fullScreen, bool withRate = false)
        : fullScreen(fullScreen), withRate(withRate) {}
    ~SdlPresenter() override { Close(); }

    bool Open(int32_t wishWidth, int32_t wishHeight) override;
    void Attach(const uint8_t* index) override;
    void Present(int32_t top, int32_t rows) override;
    void SetPalette(const Qpalette& palette) override;
    QoutputState Poll() override { return OutputSame; }
    void Close() override;

    // The output surface, for tests; null while closed.
    SDL_Surface* Surface() const { return surface; }

  private:
    bool OpenMode(int32_t width, int32_t height, uint32_t flags);
    void Fail(const std::string& tag);
    QcolourImage Target() const;
    // Index rows top..top+rows-1 into the 8-bit surface (locked where it must be); what changed.
    QcolourRect CopyRows(int32_t top, int32_t rows);
    // The rate over the rows of `written` (the surface locked where it must be), then the
    // surface unlocked and that rectangle put on the screen.
    void Show(QcolourRect written);

    bool fullScreen, withRate;
    bool videoUp = false;
    int bits = 32;             // the surface's pixels: 32, coloured here, or 8, coloured by SDL
    bool paletteShown = false; // on an 8-bit surface: SDL has the table in use as its palette
    SDL_Surface* surface = nullptr;
    IndexColour colour;
    const uint8_t* index = nullptr; // width x height; null until attached
};
