#include "platform/InputGrab.h"

#include <X11/Xlib.h>

#include <time.h>

namespace {

constexpr int RetryMs = 100;

bool TryGrabBoth(Display* display) {
    Window root = DefaultRootWindow(display);
    int pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(display, CurrentTime);
    int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return pointer == GrabSuccess && keyboard == GrabSuccess;
}

} // namespace

bool InputGrabFree(int waitMs, bool (*cancelled)()) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;
    bool free = TryGrabBoth(display);
    for (int waited = 0; !free && waited < waitMs; waited += RetryMs) {
        if (cancelled != nullptr && cancelled()) break;
        timespec pause{0, RetryMs * 1000000L};
        nanosleep(&pause, nullptr);
        free = TryGrabBoth(display);
    }
    XCloseDisplay(display);
    return free;
}
