// ShowScreen: the show's screen and input, as the show loop, the sequencer and the palette
// animator use them, all on the show object they are handed. The screen goes through the
// presenter seam (Presenter.h): its Poll tells of resizes and of the output gone. Input is read
// only on the full screen (SdlInput), where the show loop also hides and parks the cursor.
//
//   if (OpenScreen(show)) { BlankScreen(show); ...each frame: HandleInput(show); PlayerSleep(ms); }
//   CloseScreen(show);
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>

struct Qplayer;

// Opens the show's screen on the target's presenter: an 8-bit index screen of the output's own
// size (show.Screen.Width x Height), all zero; false when it cannot be had (show.Screen.Error
// says why). A window of the player's own opens at 640 x 480.
bool OpenScreen(Qplayer& show);
void CloseScreen(Qplayer& show);
// Black palette, then an all-zero screen.
void BlankScreen(Qplayer& show);
// Index rows top..top+rows-1 changed: show them.
void PresentRows(Qplayer& show, int32_t top, int32_t rows);
void PutPalette(Qplayer& show, const Qpalette& palette);
// Full screen only: hides the cursor and parks it at the centre of the screen. A position
// at an edge would be clamped to it, where moves to the right or down could never reach the
// 32 pixels that end the show.
void ParkCursor(Qplayer& show);
// Follows the output (a resize makes the index screen again at the new size with the current
// picture on it, an output gone ends the show), then reads one input event: the arrow keys and
// Home change the speed, anything else ends the show. A window has no input: it only changes
// size or goes away.
void HandleInput(Qplayer& show);
// Ends the show (show.Quit) and arms the stop watchdog.
void EndShow(Qplayer& show);
// value * percent / 100, truncating, but at least 1.
int32_t SpeedStep(int32_t value, int32_t percent);
// The stop check handed to work before the show loop (the pack's loading): true once a quit
// signal, an output gone or the user's input has ended the show (show.Quit). Input is read as
// the loop reads it, one event per look, at most one look every ShowCheckMs, so that asking
// often costs little.
bool ShowInterrupted(Qplayer& show);
constexpr int32_t ShowCheckMs = 10; // milliseconds
// With --fps: counts a frame, and about once a second hands the presenter the rate measured
// ("58.8 fps").
void CountFrame(Qplayer& show);
// Sleeps `ms` milliseconds, less when a quit signal arrives.
void PlayerSleep(int32_t ms);
// True when the show runs in a window (lent or its own), or as the desktop's background, rather
// than on the full screen: no input, no fade, no boxes.
bool InWindow(const Qplayer& show);
