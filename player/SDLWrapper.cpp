#include "player/SDLWrapper.h"

#include "framework/runtime/Basic.h"
#include "framework/runtime/Trace.h"
#include "platform/HostWindow.h"
#include "platform/InputGrab.h"
#include "platform/QuitSignal.h"
#include "player/SDL.h"
#include "player/SdlHints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string SD_LastError;

namespace {

// How long the player waits for another client's input grab to end before it gives up on
// the full-screen mode.
constexpr int GrabWaitMs = 2000;

constexpr Uint32 ModeFlags = SDL_HWSURFACE | SDL_HWPALETTE;

int32_t Distance(int32_t a, int32_t b) {
    return a > b ? a - b : b - a;
}

bool IsX11Driver() {
    char name[1024] = {0};
    return SDL_VideoDriverName(name, sizeof name) != nullptr && std::strcmp(name, "x11") == 0;
}

// The output's size for a full-screen (or plain window) show: the screen as it is, so that no
// mode switch happens. Drivers that know no current size (dummy) get the index screen's.
void DesktopSize(const Qscreen& screen, bool fullScreen, int32_t& width, int32_t& height) {
    width = screen.Width;
    height = screen.Height;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (fullScreen && info != nullptr && info->current_w > 0 && info->current_h > 0) {
        width = info->current_w;
        height = info->current_h;
    }
}

// Draws the whole index screen onto the output and shows it.
void PresentAll(Qscreen& screen) {
    SDL_Surface* surface = screen.Surface;
    ScaleSetup(screen.Scale, screen.Width, screen.Height, surface->w, surface->h);
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    ScaleFill(screen.Scale, screen.Index.data(), screen.Width,
              static_cast<uint8_t*>(surface->pixels), surface->pitch);
    if (SD_NeedsLock(surface)) SDL_UnlockSurface(surface);
    if ((surface->flags & SDL_HWSURFACE) == 0) SDL_UpdateRect(surface, 0, 0, 0, 0);
}

// The mode itself, after the video subsystem has started; true when it is up and 8-bit.
bool OpenMode(Qscreen& screen, int32_t width, int32_t height, Uint32 flags, int32_t bits) {
    // Modern X servers answer with their own depth (24 or 32) although SDL_SetVideoMode still
    // gives an 8-bit shadow surface with a working physical palette; so any depth will do
    // here, and the surface is checked below.
    if (SDL_VideoModeOK(width, height, bits, flags) == 0) {
        SD_Error("VideoModeOK");
        return false;
    }
    if ((flags & SDL_FULLSCREEN) != 0 && IsX11Driver() &&
        !InputGrabFree(GrabWaitMs, QuitSignalled)) {
        SDL_SetError("Another program holds the keyboard or mouse grab");
        SD_Error("SetVideoMode");
        return false;
    }
    // A daemon that stops the show while it waited must not see a screen open afterwards.
    if (QuitSignalled()) {
        SDL_SetError("Asked to quit before the screen opened");
        SD_Error("SetVideoMode");
        return false;
    }
    screen.Surface = SDL_SetVideoMode(width, height, bits, flags);
    if (screen.Surface == nullptr) {
        SD_Error("SetVideoMode");
        return false;
    }
    if (screen.Surface->format->BitsPerPixel != bits) {
        SDL_SetError("The video mode has %d bits per pixel", screen.Surface->format->BitsPerPixel);
        SD_Error("SetVideoMode");
        return false;
    }
    return true;
}

} // namespace

void SD_Error(const std::string& tag) {
    const char* text = SDL_GetError();
    SD_LastError = text != nullptr ? text : "";
    TraceLine("Error in " + tag + ": " + SD_LastError);
}

void SD_StartLog(const std::string& path) {
    TraceSetFile(path);
    TraceStart("SDLWrapper");
}

bool SD_Init(Qscreen& screen) {
    try {
        SD_LastError.clear();
        screen.Surface = nullptr;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver == nullptr || std::strcmp(driver, "dummy") != 0)
            setenv("SDL_VIDEODRIVER", "x11", 1);
        return SDL_Init(0) == 0;
    } catch (...) {
        SD_Error("SD_Init");
        return false;
    }
}

bool SD_ScreenInit(Qscreen& screen, int32_t width, int32_t height, bool fullScreen, int32_t bits) {
    try {
        screen.Width = width;
        screen.Height = height;
        screen.Index.assign(size_t(width) * size_t(height), 0);
        std::memset(&screen.Palette, 0, sizeof screen.Palette);
        int32_t outWidth = 0, outHeight = 0;
        if (screen.Host != 0) {
            if (!HostOpen(screen.Host, outWidth, outHeight)) {
                SDL_SetError("Cannot use window 0x%lx", screen.Host);
                SD_Error("Window");
                return false;
            }
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", screen.Host);
            setenv("SDL_WINDOWID", id, 1);
        }
        SD_SetPresentationHints();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            SD_Error("Video Init");
            HostClose();
            return false;
        }
        Uint32 flags = ModeFlags;
        if (screen.Host == 0) {
            DesktopSize(screen, fullScreen, outWidth, outHeight);
            if (fullScreen) flags |= SDL_FULLSCREEN;
        }
        if (!OpenMode(screen, outWidth, outHeight, flags, bits)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            HostClose();
            return false;
        }
        PresentAll(screen);
        char name[1024] = {0};
        if (SDL_VideoDriverName(name, sizeof name) == nullptr) name[0] = 0;
        TraceLine(std::string("Video driver: ") + name);
        return true;
    } catch (...) {
        SD_Error("SD_ScreenInit");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
}

void SD_ScreenDone() {
    try {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        HostClose();
    } catch (...) {
        SD_Error("SD_ScreenDone");
    }
}

bool SD_ScreenClear(Qscreen& screen) {
    try {
        std::fill(screen.Index.begin(), screen.Index.end(), 0);
        if (SDL_FillRect(screen.Surface, nullptr, 0) != 0) return false;
        if ((screen.Surface->flags & SDL_HWSURFACE) == 0)
            SDL_UpdateRect(screen.Surface, 0, 0, 0, 0);
        return true;
    } catch (...) {
        SD_Error("SD_ScreenClear");
        return false;
    }
}

bool SD_GetSurface(Qscreen& screen, uint8_t*& pixels, int32_t& pitch) {
    if (screen.Surface == nullptr || screen.Index.empty()) return false;
    pixels = screen.Index.data();
    pitch = screen.Width;
    return true;
}

void SD_ReleaseSurface(Qscreen&) {}

void SD_UpdateRows(Qscreen& screen, int32_t top, int32_t rows) {
    SDL_Surface* surface = screen.Surface;
    int32_t outTop = 0, outRows = 0;
    ScaleRowsFor(screen.Scale, top, rows, outTop, outRows);
    if (surface == nullptr || outRows <= 0) return;
    if (SD_NeedsLock(surface) && SDL_LockSurface(surface) != 0) return;
    ScaleRows(screen.Scale, screen.Index.data(), screen.Width,
              static_cast<uint8_t*>(surface->pixels), surface->pitch, outTop, outRows);
    if (SD_NeedsLock(surface)) SDL_UnlockSurface(surface);
    if ((surface->flags & SDL_HWSURFACE) != 0) return;
    SDL_UpdateRect(surface, screen.Scale.Left, screen.Scale.Top + outTop, screen.Scale.Width,
                   outRows);
}

bool SD_PutPal(Qscreen& screen, const Qpalette& palette) {
    try {
        static_assert(sizeof(Qpalette) == 768, "a palette is 256 entries of blue, green, red");
        std::memcpy(&screen.Palette, &palette, sizeof palette);
        const uint8_t* entries = reinterpret_cast<const uint8_t*>(&palette);
        SDL_Color colours[256];
        std::memset(colours, 0, sizeof colours);
        for (int i = 0; i < 256; ++i) {
            colours[i].r = entries[3 * i + 2];
            colours[i].g = entries[3 * i + 1];
            colours[i].b = entries[3 * i];
        }
        return SDL_SetPalette(screen.Surface, SDL_PHYSPAL, colours, 0, 256) == 1;
    } catch (...) {
        SD_Error("SD_PutPal");
        return false;
    }
}

bool SD_HostAlive(Qscreen& screen) {
    if (screen.Host == 0) return true;
    int32_t width = 0, height = 0;
    switch (HostPoll(width, height)) {
    case HostGone:
        return false;
    case HostResized:
        try {
            screen.Surface = SDL_SetVideoMode(width, height, screen.Surface->format->BitsPerPixel,
                                              screen.Surface->flags & ModeFlags);
            if (screen.Surface == nullptr) {
                SD_Error("SetVideoMode");
                return false;
            }
            PresentAll(screen);
            return SD_PutPal(screen, Qpalette(screen.Palette)) && !HostFailed();
        } catch (...) {
            SD_Error("SD_HostAlive");
            return false;
        }
    case HostSame:
        break;
    }
    return !HostFailed();
}

void SD_InputReset(Qscreen& screen) {
    screen.FirstX = NoValue;
    screen.FirstY = NoValue;
}

bool SD_GetEvent(Qscreen& screen, Qinput& input) {
    input.Any = false;
    input.KeyDown = false;
    input.ButtonDown = false;
    input.Moved = false;
    try {
        SDL_Event event;
        if (SDL_PollEvent(&event) == 0) return false;
        switch (event.type) {
        case SDL_KEYDOWN:
            input.KeyDown = true;
            input.Key = event.key.keysym.sym;
            break;
        case SDL_MOUSEMOTION:
            if (screen.FirstX == NoValue) screen.FirstX = event.motion.x;
            if (screen.FirstY == NoValue) screen.FirstY = event.motion.y;
            input.Moved = Distance(screen.FirstX, event.motion.x) > 32 ||
                          Distance(screen.FirstY, event.motion.y) > 32;
            break;
        case SDL_MOUSEBUTTONDOWN:
            input.ButtonDown = true;
            input.Button = event.button.button == SDL_BUTTON_MIDDLE  ? 2
                           : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                     : 0;
            break;
        case SDL_QUIT:
            input.KeyDown = true;
            input.Key = KeyEscape;
            break;
        default:
            break;
        }
        input.Any = input.KeyDown || input.ButtonDown || input.Moved;
        return input.Any;
    } catch (...) {
        SD_Error("SD_GetEvent");
        input.KeyDown = true;
        input.Key = KeyEscape;
        return true;
    }
}

void SD_HideCursor(Qscreen& screen) {
    if (screen.Host != 0) return;
    SDL_ShowCursor(SDL_DISABLE);
}

void SD_ParkCursor(Qscreen& screen, int32_t x, int32_t y) {
    if (screen.Host != 0) return;
    // (x, y) is a place on the index screen; the cursor lives on the output.
    const Qscale& scale = screen.Scale;
    if (scale.SourceWidth > 0 && scale.SourceHeight > 0) {
        x = scale.Left + int32_t(int64_t(x) * scale.Width / scale.SourceWidth);
        y = scale.Top + int32_t(int64_t(y) * scale.Height / scale.SourceHeight);
    }
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
    SDL_PumpEvents();
    SDL_Event drop[16];
    while (SDL_PeepEvents(drop, 16, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    screen.FirstX = mx;
    screen.FirstY = my;
}
