#include "platform/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

unsigned long X11ActiveOrRootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const Window root = DefaultRootWindow(display);
    Window result = root;
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &remaining, &data) == Success &&
            data != nullptr) {
            if (type == XA_WINDOW && format == 32 && count == 1) {
                const Window window = *reinterpret_cast<Window*>(data);
                if (window != None) result = window;
            }
            XFree(data);
        }
    }
    XCloseDisplay(display);
    return result;
}
