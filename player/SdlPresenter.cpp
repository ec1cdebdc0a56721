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

// A surface of 32-bit pixels in memory, which the presenter colours itself (IndexColour): then
// a palette step re-colours only what it changes, where SDL's own 8-bit palette re-converts every
// pixel of the screen, black bars included. On a 24-bit X screen (every modern one) SDL puts
// this surface as it is; sdl12-compat copies it into its texture.
constexpr Uint32 ModeFlags = SDL_SWSURFACE;
constexpr int OutputBits = 32;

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
    if (!OpenMode(outWidth, outHeight, ModeFlags | (fullScreen ? SDL_FULLSCREEN : 0))) {
        Close();
        return false;
    }
    width = surface->w;
    height = surface->h;
    char name[1024] = {0};
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) name[0] = 0;
    TraceLine(std::string("Video driver: ") + name);
    return true;
}

// True when the mode is up with 32-bit pixels.
bool SdlPresenter::OpenMode(int32_t width, int32_t height, uint32_t flags) {
    // SDL answers with the depth it would rather use; SDL_SetVideoMode still gives a 32-bit
    // surface (converted on a screen of another depth), so any depth will do here, and the
    // surface is checked below.
    if (SDL_VideoModeOK(width, height, OutputBits, flags) == 0) {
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
    surface = SDL_SetVideoMode(width, height, OutputBits, flags);
    if (surface == nullptr) {
        Fail("SetVideoMode");
        return false;
    }
    if (surface->format->BitsPerPixel != OutputBits) {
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
    if (surface == nullptr || index == nullptr) return;
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    Show(colour.Rows(index, Target(), 0, height));
}

void SdlPresenter::Present(int32_t top, int32_t rows) {
    if (surface == nullptr || index == nullptr) return;
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    Show(colour.Rows(index, Target(), top, rows));
}

void SdlPresenter::SetPalette(const Qpalette& palette) {
    if (surface == nullptr) return;
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(&palette);
    uint32_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] =
            SDL_MapRGB(surface->format, entries[3 * i + 2], entries[3 * i + 1], entries[3 * i]);
    if (!colour.SetTable(table) || index == nullptr) return;
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    Show(colour.Palette(index, Target()));
}

void SdlPresenter::Show(QcolourRect written) {
    if (!rate.empty() && written.Height > 0) {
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
