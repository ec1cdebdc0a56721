// ShowTarget: where the show goes, from the player's options and environment.
//
// Run by itself the player takes the whole screen. Run by a screen-saver daemon it draws into a
// window it does not own: "--window-id N" names it, else $XSCREENSAVER_WINDOW, else "--root"
// asks for the root window. That is how xscreensaver starts a hack ("--root", its preview
// adding "--window-id"), and how mate-screensaver does (only $XSCREENSAVER_WINDOW). "--window",
// for trying the show by hand, asks for a top-level window of the player's own.
// Without a window the show takes the full screen: as a native Wayland client when
// $WAYLAND_DISPLAY is set (also when XWayland's $DISPLAY is), through X11 otherwise; --x11 and
// --wayland choose by hand. --overlay and --background put it in a layer of a Wayland desktop;
// a lent window is always X11, so they cannot go with one.
//
//   Qtarget target;
//   if (!ShowTargetFrom(options, std::getenv("XSCREENSAVER_WINDOW"),
//                       std::getenv("WAYLAND_DISPLAY"), target)) { usage error }
#pragma once

#include "player/PlayerOptions.h"
#include "player/Presenter.h"

#include <string>

struct Qtarget {
    bool Window;            // draw into a window rather than on the full screen
    bool Root;              // the window is the root window (its id is found when the show opens)
    bool Own;               // the window is one the player makes for itself (--window)
    unsigned long Id;       // the window, when Window && !Root && !Own
    QwaylandChoice Wayland; // without a window: Wayland or X11, and why
    std::string Error;      // why the environment was refused; empty when it was not
};

// False (with target.Error set) when $XSCREENSAVER_WINDOW holds no valid window number, or the
// display options contradict each other or the target. `waylandDisplay` is $WAYLAND_DISPLAY.
bool ShowTargetFrom(const QplayerOptions& options, const char* environmentWindow,
                    const char* waylandDisplay, Qtarget& target);
