// InputGrab: tells whether another X client holds the pointer or keyboard grab.
//
// SDL 1.2 grabs the input when it enters full screen on X11 and retries that grab forever,
// every 100 ms, while any other client (a screen locker, a menu, a stuck program) holds one.
// The player asks here first, with a bounded wait, and gives up on the full-screen mode
// instead of hanging inside SDL_SetVideoMode.
//
//   if (!InputGrabFree(2000, nullptr)) { /* another client holds the grab; do not open the mode */
//   }
#pragma once

// True when the pointer and the keyboard of $DISPLAY could both be grabbed within `waitMs`
// milliseconds (each grab is released at once). Also true when no display can be opened:
// then there is nothing here to wait for, and the video layer reports its own failure.
// `cancelled`, when given, is asked between tries; once it says true the wait ends (false).
bool InputGrabFree(int waitMs, bool (*cancelled)());
