// SDLWrapper: the player's thin, failure-proof layer over SDL 1.2.
//
// The show draws into a 640 x 480 x 8 index screen that this layer hands out for direct
// writing. What the user sees is that screen scaled (ShowScale) to the output: the whole
// screen at its current resolution (no mode switch), or a window a screen-saver daemon lends
// (Qscreen::Host; SDL draws into it through SDL_WINDOWID, HostWindow follows its size and
// life). Rows reach the output when SD_UpdateRows is called for them; the 256-colour
// physical palette colours the whole output at once. The layer also hides and parks the mouse
// cursor (full screen only) and turns SDL events into one small Qinput record per poll. No
// operation lets an error escape: each reports through its result and writes one trace line
// "Error in <tag>: <SDL's error text>" (the trace reaches a file only while it is on).
//
//   Qscreen screen{};
//   if (SD_Init(screen) && SD_ScreenInit(screen, 640, 480, true, 8)) {
//       SD_InputReset(screen);
//       uint8_t* pixels; int32_t pitch;
//       if (SD_GetSurface(screen, pixels, pitch)) { /* write rows */ SD_ReleaseSurface(screen); }
//       SD_ScreenDone();
//   }
#pragma once

#include "framework/image/ImgBasic.h"
#include "player/ShowScale.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

// The display handle.
struct Qscreen {
    SDL_Surface* Surface; // the output; null until SD_ScreenInit succeeds
    int32_t FirstX;       // first mouse position seen, or NoValue
    int32_t FirstY;
    unsigned long Host;         // the lent window; 0 for the full screen
    std::vector<uint8_t> Index; // the show's index screen, Width x Height bytes
    int32_t Width, Height;      // of the index screen, in pixels
    Qscale Scale;               // index screen -> output
    Qpalette Palette;           // the last palette put, again after a resize
};

// The result of one poll.
struct Qinput {
    bool Any;        // KeyDown || ButtonDown || Moved, set by a completed poll
    bool KeyDown;    // a key was pressed, or the window was asked to close
    int32_t Key;     // SDL key symbol; 27 for a close request
    bool ButtonDown; // a mouse button was pressed
    int32_t Button;  // 0 left, 1 right, 2 middle
    bool Moved;      // more than 32 pixels away from the first position, in x or in y
};

// SDL 1.2 key symbols the player acts on.
constexpr int32_t KeyEscape = 27;
constexpr int32_t KeyUp = 273;
constexpr int32_t KeyDown = 274;
constexpr int32_t KeyHome = 278;

// Text of the last SDL error fetched by SD_Error; cleared by SD_Init.
extern std::string SD_LastError;

// Only real video drivers serve the show: x11, or dummy when $SDL_VIDEODRIVER asks for it
// (SDL's text-mode drivers would print the show as escape codes on a terminal).
bool SD_Init(Qscreen& screen);
// Starts the video subsystem and opens the output for a width x height index screen: the
// host window when screen.Host is set, else the screen at its current size (full screen or
// not). Never opens anything once a quit signal has arrived. On failure the video subsystem
// is closed again, so no half-open full-screen window stays up.
bool SD_ScreenInit(Qscreen& screen, int32_t width, int32_t height, bool fullScreen, int32_t bits);
void SD_ScreenDone();
bool SD_ScreenClear(Qscreen& screen);
// Hands out the index screen's pixels and pitch (bytes per row).
bool SD_GetSurface(Qscreen& screen, uint8_t*& pixels, int32_t& pitch);
void SD_ReleaseSurface(Qscreen& screen);
// Scales index rows top..top+rows-1 onto the output and makes them visible. Call after the
// release.
void SD_UpdateRows(Qscreen& screen, int32_t top, int32_t rows);
bool SD_PutPal(Qscreen& screen, const Qpalette& palette);
// Window mode: follows the host window. After a resize the output is rebuilt at the new size.
// False once the window is gone (destroyed, or refused a request).
bool SD_HostAlive(Qscreen& screen);
void SD_InputReset(Qscreen& screen);
bool SD_GetEvent(Qscreen& screen, Qinput& input);
// Full screen only: a lent window's pointer belongs to its owner.
void SD_HideCursor(Qscreen& screen);
// Full screen only. Moves the cursor to (x, y) and takes the position SDL then reports as the mouse
// origin, so the motion that the move itself causes never counts as the user's.
void SD_ParkCursor(Qscreen& screen, int32_t x, int32_t y);
void SD_Error(const std::string& tag);
void SD_StartLog(const std::string& path);
