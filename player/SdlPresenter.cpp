#include "player/SdlPresenter.h"

#include "framework/runtime/Trace.h"
#include "platform/InputGrab.h"
#include "platform/QuitSignal.h"
#include "player/RateOverlay.h"
#include "player/SDL.h"
#include "player/SdlHints.h"

#include <algorithm>
#include <cstring>

namespace {

// How long the player waits for another client's input grab to end before it gives up on
// the full-screen mode.
constexpr int GrabWaitMs = 2000;

// On the classic library, a surface of 32-bit pixels in memory, which the presenter colours
// itself (IndexColour): then a palette step re-colours only what it changes, where SDL's own
// 8-bit palette re-converts every pixel of the screen, black bars included, and on a 24-bit X
// screen (every modern one) SDL puts this surface as it is.
// sdl12-compat copies every frame from its surface into SDL 2's texture, converting its pixels
// on the way: a 32-bit surface costs one pass more than an 8-bit one, which that conversion
// colours through SDL's palette, and 24 MB more memory. There the surface is 8-bit and SDL
// colours it (bench_present at 3840 x 2160: 8.5 ms a frame against 12.9, and a peak of 109 MB
// against 133).
constexpr Uint32 ModeFlags = SDL_SWSURFACE;
constexpr int ColouredBits = 32, PalettedBits = 8;

// sdl12-compat calls itself 1.2.50 and later; the classic library ended at 1.2.15.
bool OnSdl2() {
    const SDL_version* version = SDL_Linked_Version();
    return version != nullptr && version->major == 1 && version->minor == 2 && version->patch >= 50;
}

bool IsX11Driver() {
    char name[1024] = {0};
    return SDL_VideoDriverName(name, sizeof name) != nullptr && std::strcmp(name, "x11") == 0;
}

// The one place where SDL's video starts. The player has set SDL's environment at its start;
// a program that opens this presenter without that (a test) gets it here.
bool StartVideo() {
    SD_SetEnvironment();
    return SDL_Init(0) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

} // namespace

void SdlPresenter::Fail(const std::string& tag) {
    const char* text = SDL_GetError();
    error = text != nullptr ? text : "";
    TraceLine("Error in " + tag + ": " + error);
}

bool SdlPresenter::Open(int32_t wishWidth, int32_t wishHeight) {
    index = nullptr;
    error.clear();
    videoUp = StartVideo();
    if (!videoUp) {
        Fail("Video Init");
        Close();
        return false;
    }
    // The screen as it is, so that no mode switch happens; drivers that know no current size
    // (dummy) get the size wished for.
    int32_t outWidth = wishWidth, outHeight = wishHeight;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (fullScreen && info != nullptr && info->current_w > 0 && info->current_h > 0) {
        outWidth = info->current_w;
        outHeight = info->current_h;
    }
    OutputClamp(outWidth, outHeight);
    bits = OnSdl2() && !withRate ? PalettedBits : ColouredBits;
    if (!OpenMode(outWidth, outHeight, ModeFlags | (fullScreen ? SDL_FULLSCREEN : 0))) {
        Close();
        return false;
    }
    width = surface->w;
    height = surface->h;
    paletteShown = false;
    if (bits == PalettedBits) {
        // Black until the show's first palette: SDL's own first palette is a colour cube.
        SDL_Color black[256] = {};
        SDL_SetPalette(surface, SDL_PHYSPAL, black, 0, 256);
    }
    char name[1024] = {0};
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) name[0] = 0;
    TraceLine(std::string("Video driver: ") + name);
    return true;
}

// True when the mode is up with pixels of `bits`.
bool SdlPresenter::OpenMode(int32_t width, int32_t height, uint32_t flags) {
    // SDL answers with the depth it would rather use; SDL_SetVideoMode still gives a surface of
    // the depth asked for (converted on a screen of another depth), so any depth will do here,
    // and the surface is checked below.
    if (SDL_VideoModeOK(width, height, bits, flags) == 0) {
        Fail("VideoModeOK");
        return false;
    }
    if ((flags & SDL_FULLSCREEN) != 0 && IsX11Driver() &&
        !InputGrabFree(GrabWaitMs, QuitSignalled)) {
        SDL_SetError("Another program holds the keyboard or mouse grab");
        Fail("SetVideoMode");
        return false;
    }
    // A daemon that stops the show while it waited must not see a screen open afterwards.
    if (QuitSignalled()) {
        SDL_SetError("Asked to quit before the screen opened");
        Fail("SetVideoMode");
        return false;
    }
    surface = SDL_SetVideoMode(width, height, bits, flags);
    if (surface == nullptr) {
        Fail("SetVideoMode");
        return false;
    }
    if (surface->format->BitsPerPixel != bits) {
        SDL_SetError("The video mode has %d bits per pixel", surface->format->BitsPerPixel);
        Fail("SetVideoMode");
        surface = nullptr;
        return false;
    }
    return true;
}

QcolourImage SdlPresenter::Target() const {
    return QcolourImage{static_cast<uint8_t*>(surface->pixels), surface->pitch, 4};
}

void SdlPresenter::Attach(const uint8_t* screen) {
    index = screen;
    colour.Reset(width, height);
    Present(0, height);
}

void SdlPresenter::Present(int32_t top, int32_t rows) {
    if (surface == nullptr || index == nullptr) return;
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    Show(bits == PalettedBits ? CopyRows(top, rows) : colour.Rows(index, Target(), top, rows));
}

QcolourRect SdlPresenter::CopyRows(int32_t top, int32_t rows) {
    top = std::max(top, 0);
    rows = std::min(rows, height - top);
    if (rows <= 0) return {0, 0, 0, 0};
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int32_t y = top; y < top + rows; ++y)
        std::memcpy(pixels + size_t(y) * surface->pitch, index + size_t(y) * size_t(width),
                    size_t(width));
    return {0, top, width, rows};
}

void SdlPresenter::SetPalette(const Qpalette& palette) {
    if (surface == nullptr) return;
    // Each entry's pixel value on a 32-bit surface; on an 8-bit one the colour itself.
    uint32_t table[256];
    PaletteTable(palette, table, [&](uint8_t red, uint8_t green, uint8_t blue) {
        return bits == PalettedBits ? RgbPixel(red, green, blue)
                                    : SDL_MapRGB(surface->format, red, green, blue);
    });
    // A palette equal to the one shown changes nothing.
    const bool changed = colour.SetTable(table);
    if (bits == PalettedBits) {
        if (!changed && paletteShown) return;
        // Only the physical palette: the pixels keep their indices, and SDL shows them again.
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {uint8_t(table[i] >> 16), uint8_t(table[i] >> 8), uint8_t(table[i]), 0};
        SDL_SetPalette(surface, SDL_PHYSPAL, colours, 0, 256);
        paletteShown = true;
        return;
    }
    if (!changed || index == nullptr) return;
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    Show(colour.Palette(index, Target()));
}

void SdlPresenter::Show(QcolourRect written) {
    if (!rate.empty() && written.Height > 0 && bits == ColouredBits) {
        const uint32_t paper = SDL_MapRGB(surface->format, 0, 0, 0);
        RateDraw<uint32_t>(static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, width,
                           height, rate, SDL_MapRGB(surface->format, 255, 255, 255), &paper,
                           written.Top, written.Height);
    }
    if (SD_NeedsLock(surface)) SDL_UnlockSurface(surface);
    if (written.Width <= 0 || written.Height <= 0) return;
    // Whole rows: classic SDL puts them with XShmPutImage, which the X server copies faster
    // whole than cut at the bars (see HostImage::Put).
    SDL_UpdateRect(surface, 0, written.Top, Uint32(width), Uint32(written.Height));
}

void SdlPresenter::Close() {
    if (!videoUp) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    surface = nullptr;
    index = nullptr;
    width = 0;
    height = 0;
    videoUp = false;
}
