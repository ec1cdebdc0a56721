#include "player/ShowTarget.h"

#include "platform/HostWindow.h"

namespace {

bool Is(const std::string& arg, const char* name) {
    return arg == std::string("--") + name || arg == std::string("-") + name;
}

} // namespace

bool ShowTargetParse(const std::vector<std::string>& args, const char* environmentWindow,
                     Qtarget& target) {
    target = Qtarget{};
    bool root = false;
    bool named = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (Is(args[i], "help") || args[i] == "-h") {
            target.Help = true;
        } else if (Is(args[i], "root")) {
            root = true;
        } else if (Is(args[i], "window-id")) {
            if (i + 1 >= args.size() || !HostParseId(args[i + 1], target.Id)) {
                target.Error = i + 1 >= args.size()
                                   ? args[i] + " needs a window number"
                                   : "\"" + args[i + 1] + "\" is not a window number";
                return false;
            }
            named = true;
            ++i;
        }
    }
    if (named) {
        target.Window = true;
    } else if (environmentWindow != nullptr && *environmentWindow != '\0') {
        if (!HostParseId(environmentWindow, target.Id)) {
            target.Error = "XSCREENSAVER_WINDOW=\"" + std::string(environmentWindow) +
                           "\" is not a window number";
            return false;
        }
        target.Window = true;
    } else if (root) {
        target.Window = true;
        target.Root = true;
    }
    return true;
}

std::string ShowTargetUsage(const std::string& program) {
    return "Usage: " + program +
           " [log] [--root] [--window-id N] [--delay MS]\n"
           "Shows the Vorlatic Effect palette show.\n"
           "  log             write a diagnostic trace, ErrorLog.txt, beside the program\n"
           "                  (where it cannot, in ~/.local/state/vorlatic-effect/)\n"
           "  --root          draw into the root window (as a screen-saver hack)\n"
           "  --window-id N   draw into window N (decimal or 0x hexadecimal); without it\n"
           "                  $XSCREENSAVER_WINDOW names the window when set\n"
           "  --delay MS      milliseconds between frames, 1..40, for this show only\n"
           "Without a window option the show takes the whole screen; Up and Down change\n"
           "its speed, Home resets it, any other key or the mouse ends it.\n";
}
