// MainUnit: the body of the player VorlaMain and its show loop.
//
// PlayerMain reads where the show goes (ShowTarget). In full screen it makes sure only one
// player runs; in a lent window (a screen-saver daemon's, one per monitor) it takes no marker,
// shows no boxes, opens no page, expects no input, and ends without a fade on SIGTERM,
// SIGINT or the window's destruction. Then it checks the data folder and runs one playback:
// the sequencer and the palette animator start, the display opens, the pack loads, and the
// show loop runs frame by frame (sequencer step, palette step, sleep of FrameDelay ms, one
// input event) until a key, a button or a mouse move of more than 32 pixels ends it. The
// palette then fades out, the picker's progress is stored, and on certain days after the
// installation a promotional page opens in the registered browser.
//
//   int main(int argc, char** argv) { return PlayerMain(PlayerArgs(argc, argv)); }
#pragma once

#include "player/PalAnim.h"
#include "player/SDLWrapper.h"
#include "player/Sequencer.h"

#include <cstdint>
#include <string>
#include <vector>

// The player's state; one instance for the life of the program.
struct Qplayer {
    bool FirstRun;     // the setting as read at start-up
    bool FirstPicture; // true until the first picture's timeline is set up
    QpalAnim Palette;
    Qsequencer Sequencer;
    int32_t FrameDelay; // milliseconds slept after each frame
    bool Quit;          // set by the input poll when the show is to end
    Qscreen Screen;
};
extern Qplayer Player;

// Name of the single-instance marker.
extern const char* const PlayerSemaphore;
// Address opened on the promotional days; empty when the build switched the page off.
extern const char* const PromoPageUrl;

// The command-line arguments after the program name.
std::vector<std::string> PlayerArgs(int argc, char** argv);
// The process exit status: 0 after a show (or when another player runs), 1 when the show
// could not start, 2 for a command line it does not understand.
int PlayerMain(const std::vector<std::string>& args);
// False when the screen could not be opened.
bool RunPlayback(const std::vector<std::string>& args);
bool RunShow();
void HandleInput();
// value * percent / 100, truncating, but at least 1.
int32_t SpeedStep(int32_t value, int32_t percent);
void CheckPromoPage();
// Whole days from 30 December 1899 to the local date of `when` (seconds since the epoch).
int32_t DayNumber(int64_t when);
void StartLog();
void StopLog();
bool OpenScreen();
void BlankScreen();
// Sleeps `ms` milliseconds, less when a quit signal arrives.
void PlayerSleep(int32_t ms);
// True when the show runs in a window it was lent rather than on the full screen.
bool InWindow();

// A command line split into its program (quotes removed) and its trimmed arguments.
void SplitCommand(const std::string& command, std::string& program, std::string& arguments);
// Starts the program registered for `extension` under `verb` with `argument` in place of
// every "%1"; the argument always stays one argument of the started program.
void OpenWithRegistered(const std::string& extension, const std::string& verb,
                        const std::string& argument, bool wait);
