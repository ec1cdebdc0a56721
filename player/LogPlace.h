// LogPlace: where the player's trace file goes. Beside the program when that folder lets the
// user write it and is not a folder of the system (a build tree, an install in the user's own
// prefix); otherwise (a packaged install in /usr/bin, also for root, who could write there) in
// the user's state folder, $XDG_STATE_HOME/vorlatic-effect/ (by default
// ~/.local/state/vorlatic-effect/), which is made when missing. The user is told on standard
// error where the file goes, or that no place could take it.
//
//   const std::string path = ChooseLogFile(ProgramFolder(), "ErrorLog.txt");
//   if (!path.empty()) TraceSetFile(path);
#pragma once

#include <string>

// The user's state folder of this program, ending with "/".
std::string LogStateFolder();
// True for a folder of the operating system and its packages (/usr, /opt, /etc and the like,
// links resolved), and for the root folder itself.
bool IsSystemFolder(const std::string& folder);
// The trace file `name` in `programFolder` (ending with "/") or in LogStateFolder(), whichever
// first can be opened for writing; empty when neither can.
std::string ChooseLogFile(const std::string& programFolder, const std::string& name);
