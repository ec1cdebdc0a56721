// Test helper: holds the pointer and keyboard grab of $DISPLAY, as a screen locker or an open
// menu does, until it is killed (at most a minute). Prints "grabbed" once it holds both.
#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    Window root = DefaultRootWindow(display);
    int pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime);
    int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(display, False);
    if (pointer != GrabSuccess || keyboard != GrabSuccess) return 3;
    std::printf("grabbed\n");
    std::fflush(stdout);
    sleep(60);
    return 0;
}
