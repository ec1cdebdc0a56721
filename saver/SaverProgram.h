// SaverProgram: the program body of VorlaRun. SaverStart serves one start of the program: it
// prints the usage for "--help", hands the arguments of a screen-saver daemon to the player
// ("--root", "-root", "--window-id", "-window-id" anywhere among them: VorlaRun becomes
// the player beside it, in window mode), and otherwise runs SaverMain. SaverMain serves one start
// of the screen-saver file: it creates the session (ending at once when this file already runs),
// registers the handlers below and dispatches the switch once.
//
//   int main(int argc, char** argv) { return SaverStart(argc, argv); }
#pragma once

#include "saver/SaverSession.h"

#include <string>

// Serves argv as above; the exit status of this start.
int SaverStart(int argc, char** argv);
// The exit status: 0, or 1 when the mode failed (it said why, or the player started for the
// show did, e.g. without a usable display). A second instance ends at once with 0.
int SaverMain(const std::string& commandLine);
// S: runs the player beside this program in the data folder (the one named in the settings,
// else the installed pictures) and waits for it; SIGTERM and SIGINT reach it.
void StartShow(QsaverSession& session);
// C, L and unknown switches: the configuration dialog.
void ShowConfig(QsaverSession& session);
// P: paints the built-in picture scaled to the preview area.
void PaintPreview(QsaverSession& session);
// D: installs this program file as the screen saver and, where xscreensaver is installed,
// makes it run the installed hack (~/.xscreensaver). Says what it did.
void InstallSaver(QsaverSession& session);
// U: takes back what D did to ~/.xscreensaver (see HackSelection).
void UninstallSaver(QsaverSession& session);
// The player's file name, beside VorlaRun.
constexpr const char* PlayerFileName = "VorlaMain";
