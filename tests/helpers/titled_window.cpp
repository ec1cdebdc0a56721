// Shows one top-level X window titled by its first argument until SIGTERM ends it; tests use
// it as another program's window.
#include <X11/Xlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0);
    XStoreName(display, window, argv[1]);
    XMapWindow(display, window);
    XSync(display, False);
    for (;;)
        pause();
}
