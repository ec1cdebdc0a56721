// MainUnit: the body of the player VorlaMain and its show loop.
//
// PlayerMain makes sure only one player runs, checks the data folder, and runs one playback:
// the sequencer and the palette animator start, the display opens, the pack loads, and the
// show loop runs frame by frame (sequencer step, palette step, sleep of FrameDelay ms, one
// input event) until a key, a button or a mouse move of more than 32 pixels ends it. The
// palette then fades out, the picker's progress is stored, and on certain days after the
// installation a promotional page opens in the registered browser.
//
//   int main(int argc, char** argv) { PlayerMain(PlayerArgs(argc, argv)); }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Name of the single-instance marker.
extern const char* const PlayerSemaphore;
// Address opened on the promotional days; empty when the build switched the page off.
extern const char* const PromoPageUrl;

// The command-line arguments after the program name.
std::vector<std::string> PlayerArgs(int argc, char** argv);
void PlayerMain(const std::vector<std::string>& args);
void RunPlayback(const std::vector<std::string>& args);
void RunShow();
void CheckPromoPage();
// Whole days from 30 December 1899 to the local date of `when` (seconds since the epoch).
int32_t DayNumber(int64_t when);
void StartLog();
void StopLog();
