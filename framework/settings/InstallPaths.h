// InstallPaths: where an installed copy keeps its files, found from the running program's own
// folder, so that an install into any prefix works. Both programs live in <prefix>/bin (the
// screen-saver hack is a link to the player, and /proc/self/exe names the link's target); the
// paths from there to the pictures and to the hack are fixed by the build's install layout.
//
//   DataFolder = ReadDataFolder();   // "InstFolder" when set, else the installed pictures
#pragma once

#include <string>

// <prefix>/share/vorlatic-effect/ of the running program's install, ending with "/".
std::string InstalledDataFolder();
// <prefix>/libexec/xscreensaver/vorlatic-effect of the running program's install.
std::string InstalledHackPath();
// The data folder: "InstFolder" (with a trailing "/") when it is set and not empty, else the
// installed pictures.
std::string ReadDataFolder();
