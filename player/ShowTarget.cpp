/*
 * Turns the command line and two environment values into one Qtarget: a window to draw in, or the
 * full screen on Wayland or X11. ShowTargetFrom settles the window first, because ChooseDisplay
 * needs to know whether there is one to reject options that contradict it. On false, target.Error
 * holds the reason in words for the user.
 */
#include "player/ShowTarget.h"

#include "platform/HostWindow.h"

namespace {

// Wayland or X11 for a show without a lent window; false with the reason for a contradiction.
bool ChooseDisplay(const QplayerOptions& options, const char* waylandDisplay, Qtarget& target) {
    QwaylandChoice& choice = target.Wayland;
    const bool layer = options.Overlay || options.Background;
    const char* layerOption = options.Overlay ? "--overlay" : "--background";
    if (options.Overlay && options.Background) {
        target.Error = "--overlay and --background exclude each other";
        return false;
    }
    if (options.X11 && (options.Wayland || layer || !options.Output.empty())) {
        // With several conflicting options, only the first in this order is named: --wayland, then
        // the layer option, then --output.
        target.Error = std::string("--x11 excludes ") + (options.Wayland ? "--wayland"
                                                         : layer         ? layerOption
                                                                         : "--output");
        return false;
    }
    if (target.Window && (layer || options.Wayland || !options.Output.empty())) {
        target.Error = std::string(layer             ? layerOption
                                   : options.Wayland ? "--wayland"
                                                     : "--output") +
                       " is for the full screen of a Wayland desktop, not for a window";
        return false;
    }
    // Contradictions are checked before this return, so a window with --overlay is still an error.
    // For a valid window the Wayland choice keeps its defaults.
    if (target.Window) return true;
    // An empty variable counts as not set.
    const bool waylandSet = waylandDisplay != nullptr && *waylandDisplay != '\0';
    // An explicit --wayland skips this check: --background alone fails without WAYLAND_DISPLAY,
    // while --wayland --background goes on.
    if (layer && !options.Wayland && !waylandSet) {
        target.Error = std::string(layerOption) +
                       " needs a Wayland compositor, and WAYLAND_DISPLAY is not set";
        return false;
    }
    choice.Used = !options.X11 && (options.Wayland || layer || waylandSet);
    choice.Role = options.Overlay      ? SurfaceOverlay
                  : options.Background ? SurfaceBackground
                                       : SurfaceFullScreen;
    choice.Output = options.Output;
    // The tests run from the strongest cause to the weakest: --x11 with WAYLAND_DISPLAY set
    // reports "--x11", matching Used, which is then false.
    choice.Reason = options.X11       ? "--x11"
                    : options.Wayland ? "--wayland"
                    : layer           ? layerOption
                    : waylandSet      ? "WAYLAND_DISPLAY is set"
                                      : "WAYLAND_DISPLAY is not set";
    return true;
}

} // namespace

bool ShowTargetFrom(const QplayerOptions& options, const char* environmentWindow,
                    const char* waylandDisplay, Qtarget& target) {
    // Starts from defaults, so nothing from an earlier call remains in the result.
    target = Qtarget{};
    // The first match wins: a window id option, then the environment's window, then Root, then
    // OwnWindow.
    if (options.HasWindowId) {
        target.Window = true;
        target.Id = options.WindowId;
    } else if (environmentWindow != nullptr && *environmentWindow != '\0') {
        // A value that does not parse is an error; it does not fall through to the options below.
        if (!HostParseId(environmentWindow, target.Id)) {
            target.Error = "XSCREENSAVER_WINDOW=\"" + std::string(environmentWindow) +
                           "\" is not a window number";
            return false;
        }
        target.Window = true;
    } else if (options.Root) {
        target.Window = true;
        target.Root = true;
    } else if (options.OwnWindow) {
        target.Window = true;
        target.Own = true;
    }
    return ChooseDisplay(options, waylandDisplay, target);
}
