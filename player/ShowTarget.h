// ShowTarget: where the show goes, from the player's command line and environment.
//
// Run by itself the player takes the whole screen. Run by a screen-saver daemon it draws into a
// window it does not own: "--window-id N" (or "-window-id N"; N decimal or 0x hexadecimal)
// names it, else $XSCREENSAVER_WINDOW, else "--root"/"-root" asks for the root window. That is
// how xscreensaver starts a hack ("--root", its preview adding "--window-id"), and how
// mate-screensaver does (only $XSCREENSAVER_WINDOW).
//
//   Qtarget target;
//   if (!ShowTargetParse(args, std::getenv("XSCREENSAVER_WINDOW"), target)) { usage error }
#pragma once

#include <string>
#include <vector>

struct Qtarget {
    bool Window;       // draw into a window of someone else's; false: the full screen
    bool Root;         // the window is the root window (its id is found when the show opens)
    unsigned long Id;  // the window, when Window && !Root
    bool Help;         // "--help" or "-h": print the usage instead of showing
    std::string Error; // why the command line was refused; empty when it was not
};

// False (with target.Error set) for a window option without a valid window number.
bool ShowTargetParse(const std::vector<std::string>& args, const char* environmentWindow,
                     Qtarget& target);
// The player's usage text, one option per line.
std::string ShowTargetUsage(const std::string& program);
