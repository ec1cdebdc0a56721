#include "player/ShowTarget.h"

#include "platform/HostWindow.h"

bool ShowTargetFrom(const QplayerOptions& options, const char* environmentWindow, Qtarget& target) {
    target = Qtarget{};
    if (options.HasWindowId) {
        target.Window = true;
        target.Id = options.WindowId;
    } else if (environmentWindow != nullptr && *environmentWindow != '\0') {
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
    return true;
}
