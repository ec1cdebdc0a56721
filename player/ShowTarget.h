// ShowTarget: where the show goes, from the player's options and environment.
//
// Run by itself the player takes the whole screen. Run by a screen-saver daemon it draws into a
// window it does not own: "--window-id N" names it, else $XSCREENSAVER_WINDOW, else "--root"
// asks for the root window. That is how xscreensaver starts a hack ("--root", its preview
// adding "--window-id"), and how mate-screensaver does (only $XSCREENSAVER_WINDOW). "--window",
// for trying the show by hand, asks for a top-level window of the player's own.
//
//   Qtarget target;
//   if (!ShowTargetFrom(options, std::getenv("XSCREENSAVER_WINDOW"), target)) { usage error }
#pragma once

#include "player/PlayerOptions.h"

#include <string>

struct Qtarget {
    bool Window;       // draw into a window rather than on the full screen
    bool Root;         // the window is the root window (its id is found when the show opens)
    bool Own;          // the window is one the player makes for itself (--window)
    unsigned long Id;  // the window, when Window && !Root && !Own
    std::string Error; // why the environment was refused; empty when it was not
};

// False (with target.Error set) when $XSCREENSAVER_WINDOW holds no valid window number.
bool ShowTargetFrom(const QplayerOptions& options, const char* environmentWindow, Qtarget& target);
