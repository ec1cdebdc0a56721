// SaverBody: the program body of VorlaRun. SaverStart serves one start of the program: it
// prints the usage for "--help", hands the arguments of a screen-saver daemon to the player
// ("--root", "-root", "--window-id", "-window-id" anywhere among them: VorlaRun becomes
// the player beside it, in window mode), and otherwise runs SaverMain. SaverMain serves one start
// of the screen-saver file: it creates the session (ending at once when this file already runs),
// registers the handlers below and dispatches the switch once.
//
//   int main(int argc, char** argv) { return SaverStart(argc, argv); }
#pragma once

#include "saver/SSaver.h"

#include <string>

// Serves argv as above; the exit status of this start.
int SaverStart(int argc, char** argv);
// The exit status: 0, or 1 when the player started for the show ended with a failure (e.g.
// without a usable display).
int SaverMain(const std::string& commandLine);
// S: runs the player from the data folder named in the settings, else the one installed beside
// this program on the installed pictures, and waits for it; SIGTERM and SIGINT reach it.
void StartShow(Qssaver& session);
// C, L and unknown switches: the configuration dialog.
void ShowConfig(Qssaver& session);
// P: paints the built-in picture scaled to the preview area.
void PaintPreview(Qssaver& session);
// D: installs this program file as the screen saver and, where xscreensaver is installed,
// makes it run the installed hack (~/.xscreensaver).
void InstallSaver(Qssaver& session);
// The player's file name, in the data folder (the show) and beside VorlaRun (window mode).
constexpr const char* PlayerFileName = "VorlaMain";
