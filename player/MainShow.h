// MainShow: the show's screen and input, as the show loop, the sequencer and the palette
// animator use them. The screen goes through the presenter seam (Presenter.h); input is read
// only on the full screen (SdlInput), while a lent window is only watched for its size and
// life.
//
//   if (OpenScreen()) { BlankScreen(); ...each frame: HandleInput(); PlayerSleep(ms); }
//   CloseScreen();
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>

// Opens the show's screen (ShowWidth x ShowHeight x ShowBits) on the target's presenter; false
// when it cannot be had (Player.Screen.Error says why).
bool OpenScreen();
void CloseScreen();
// Black palette, then an all-zero screen.
void BlankScreen();
// Index rows top..top+rows-1 changed: show them.
void PresentRows(int32_t top, int32_t rows);
void PutPalette(const Qpalette& palette);
// Full screen only: hides the cursor and parks it at (x, y) of the index screen.
void ParkCursor(int32_t x, int32_t y);
// Reads one input event: the arrow keys and Home change the speed, anything else ends the show.
// In a lent window: follows its size and ends the show when it is gone.
void HandleInput();
// Ends the show (Player.Quit) and arms the stop watchdog.
void EndShow();
// value * percent / 100, truncating, but at least 1.
int32_t SpeedStep(int32_t value, int32_t percent);
// For work before the show loop (the pack's loading): true once a quit signal, a window gone or
// the user's input has ended the show (Player.Quit). Input is read as the loop reads it, one
// event per look, at most one look every ShowCheckMs, so that asking often costs little.
bool ShowInterrupted();
constexpr int32_t ShowCheckMs = 10; // milliseconds
// Sleeps `ms` milliseconds, less when a quit signal arrives.
void PlayerSleep(int32_t ms);
// True when the show runs in a window it was lent rather than on the full screen.
bool InWindow();
