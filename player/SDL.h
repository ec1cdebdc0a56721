// SDL: the SDL 1.2 entry points the player's display layer uses, and the must-lock test.
//
// Only SdlPresenter and SdlInput include this unit; nothing else in the player talks to SDL. The
// entry points come from Debian's libsdl1.2-dev (real SDL 1.2, whose physical-palette upload is
// cheap); SD_NeedsLock decides whether a surface must be locked before its pixels are written.
#pragma once

#include <SDL/SDL.h>

// True when the surface lives in video memory or is otherwise managed by the driver, so that
// its pixels may be touched only between SDL_LockSurface and SDL_UnlockSurface.
bool SD_NeedsLock(const SDL_Surface* surface);
