// SDLWrapper: the player's thin, failure-proof layer over SDL 1.2.
//
// It opens and closes the 640 x 480 x 8 full-screen mode, clears the screen, hands out the
// screen's pixel memory for direct writing, uploads the 256-colour physical palette, hides and
// parks the mouse cursor, and turns SDL events into one small Qinput record per poll. No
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

#include <cstdint>
#include <string>

struct SDL_Surface;

// The display handle.
struct Qscreen {
    SDL_Surface* Surface; // null until SD_ScreenInit succeeds
    int32_t FirstX;       // first mouse position seen, or NoValue
    int32_t FirstY;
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

bool SD_Init(Qscreen& screen);
// Starts the video subsystem and sets the mode. On failure the video subsystem is closed
// again, so no half-open full-screen window stays up.
bool SD_ScreenInit(Qscreen& screen, int32_t width, int32_t height, bool fullScreen, int32_t bits);
void SD_ScreenDone();
bool SD_ScreenClear(Qscreen& screen);
// Locks the surface when it must be locked and hands out its pixels and pitch (bytes per row).
bool SD_GetSurface(Qscreen& screen, uint8_t*& pixels, int32_t& pitch);
void SD_ReleaseSurface(Qscreen& screen);
// Makes `rows` rows from `top` visible where the screen is a software surface (a shadow of
// the real display); hardware surfaces show written pixels directly. Call after the release.
void SD_UpdateRows(Qscreen& screen, int32_t top, int32_t rows);
bool SD_PutPal(Qscreen& screen, const Qpalette& palette);
void SD_InputReset(Qscreen& screen);
bool SD_GetEvent(Qscreen& screen, Qinput& input);
void SD_HideCursor();
// Moves the cursor to (x, y) and takes the position SDL then reports as the mouse origin, so
// the motion that the move itself causes never counts as the user's.
void SD_ParkCursor(Qscreen& screen, int32_t x, int32_t y);
void SD_Error(const std::string& tag);
void SD_StartLog(const std::string& path);
