// LogPlace: where the player's trace file goes. Beside the program when that folder lets the
// user write it (a build tree, an install in the user's own prefix); otherwise (a packaged
// install in /usr/bin) in the user's state folder, $XDG_STATE_HOME/vorlatic-effect/ (by default
// ~/.local/state/vorlatic-effect/), which is made when missing. The user is told on standard
// error when the file is not beside the program, or when no place could take it.
//
//   const std::string path = ChooseLogFile(ProgramFolder(), "ErrorLog.txt");
//   if (!path.empty()) TraceSetFile(path);
#pragma once

#include <string>

// The user's state folder of this program, ending with "/".
std::string LogStateFolder();
// The trace file `name` in `programFolder` (ending with "/") or in LogStateFolder(), whichever
// first can be opened for writing; empty when neither can.
std::string ChooseLogFile(const std::string& programFolder, const std::string& name);
