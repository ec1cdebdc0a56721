#include "player/SdlPresenter.h"

#include "framework/runtime/Trace.h"
#include "platform/InputGrab.h"
#include "platform/QuitSignal.h"
#include "player/RateOverlay.h"
#include "player/SDL.h"
#include "player/SdlHints.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// How long the player waits for another client's input grab to end before it gives up on
// the full-screen mode.
constexpr int GrabWaitMs = 2000;

constexpr Uint32 ModeFlags = SDL_HWSURFACE | SDL_HWPALETTE;
constexpr int OutputBits = 8;

bool IsX11Driver() {
    char name[1024] = {0};
    return SDL_VideoDriverName(name, sizeof name) != nullptr && std::strcmp(name, "x11") == 0;
}

// A driver the user may choose for the full screen: a desktop's own (sdl12-compat passes
// "wayland" on to SDL 2), or none at all for tests. Text and console drivers (caca, aalib,
// fbcon) would draw the show into the terminal the player was started from.
bool UsersOwnDriver(const char* driver) {
    if (driver == nullptr) return false;
    for (const char* allowed : {"x11", "wayland", "dummy"})
        if (std::strcmp(driver, allowed) == 0) return true;
    return false;
}

// The one place where SDL's video starts: settings SDL reads at start-up go just before it.
bool StartVideo() {
    // X11 unless the user chose a desktop driver of their own: without a choice sdl12-compat
    // would pick SDL 2's Wayland driver by itself on a Wayland desktop, where --x11 asks for X11.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!UsersOwnDriver(driver)) setenv("SDL_VIDEODRIVER", "x11", 1);
    SD_SetPresentationHints();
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

// True when the mode is up and 8-bit.
bool SdlPresenter::OpenMode(int32_t width, int32_t height, uint32_t flags) {
    // Modern X servers answer with their own depth (24 or 32) although SDL_SetVideoMode still
    // gives an 8-bit shadow surface with a working physical palette; so any depth will do
    // here, and the surface is checked below.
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

void SdlPresenter::Attach(const uint8_t* screen) {
    index = screen;
    Present(0, height);
}

void SdlPresenter::Present(int32_t top, int32_t rows) {
    top = std::max(top, 0);
    rows = std::min(rows, height - top);
    if (surface == nullptr || index == nullptr || rows <= 0) return;
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int32_t y = top; y < top + rows; ++y)
        std::memcpy(pixels + size_t(y) * surface->pitch, index + size_t(y) * size_t(width),
                    size_t(width));
    RateDraw<uint8_t>(pixels, surface->pitch, width, height, rate, 0, nullptr, top, rows);
    if (SD_NeedsLock(surface)) SDL_UnlockSurface(surface);
    if ((surface->flags & SDL_HWSURFACE) != 0) return;
    SDL_UpdateRect(surface, 0, top, Uint32(width), Uint32(rows));
}

void SdlPresenter::SetPalette(const Qpalette& palette) {
    if (surface == nullptr) return;
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(&palette);
    SDL_Color colours[256];
    std::memset(colours, 0, sizeof colours);
    for (int i = 0; i < 256; ++i) {
        colours[i].r = entries[3 * i + 2];
        colours[i].g = entries[3 * i + 1];
        colours[i].b = entries[3 * i];
    }
    SDL_SetPalette(surface, SDL_PHYSPAL, colours, 0, 256);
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
