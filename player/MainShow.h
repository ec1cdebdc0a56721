// MainShow: the show's screen and input, as the show loop and the palette animator use them.
//
//   if (OpenScreen()) { BlankScreen(); ...each frame: HandleInput(); PlayerSleep(ms); }
#pragma once

#include <cstdint>

// Opens the show's screen (ShowWidth x ShowHeight x ShowBits); false when it cannot be had.
bool OpenScreen();
// Black palette, then an all-zero screen.
void BlankScreen();
// Reads one input event: the arrow keys and Home change the speed, anything else ends the show.
void HandleInput();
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
