#include "platform/HostWindow.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>

namespace {

Display* connection = nullptr;
Window host = 0;
int32_t knownWidth = 0;
int32_t knownHeight = 0;
volatile bool failed = false;

// Every X error of the process (SDL's connection included) lands here. The only window the
// show touches that can vanish is the host, so an error means it is gone: record it and let
// the show end in order, where Xlib's default handler would exit on the spot.
int RecordError(Display*, XErrorEvent*) {
    failed = true;
    return 0;
}

} // namespace

bool HostParseId(const std::string& text, unsigned long& window) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    if (value == 0 || value > 0xFFFFFFFFull) return false;
    window = static_cast<unsigned long>(value);
    return true;
}

unsigned long HostRootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

bool HostOpen(unsigned long window, int32_t& width, int32_t& height) {
    HostClose();
    failed = false;
    connection = XOpenDisplay(nullptr);
    if (connection == nullptr) return false;
    XSetErrorHandler(RecordError);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection, window, &attributes) == 0 || failed) {
        HostClose();
        return false;
    }
    // Other clients' selections stay: StructureNotify may be selected by any number of them.
    XSelectInput(connection, window, attributes.your_event_mask | StructureNotifyMask);
    XSync(connection, False);
    if (failed) {
        HostClose();
        return false;
    }
    host = window;
    knownWidth = width = attributes.width;
    knownHeight = height = attributes.height;
    return true;
}

HostChange HostPoll(int32_t& width, int32_t& height) {
    if (connection == nullptr) return HostSame;
    bool resized = false;
    while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == host) {
            failed = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == host &&
                   (event.xconfigure.width != knownWidth ||
                    event.xconfigure.height != knownHeight)) {
            knownWidth = event.xconfigure.width;
            knownHeight = event.xconfigure.height;
            resized = true;
        }
    }
    if (failed) return HostGone;
    width = knownWidth;
    height = knownHeight;
    return resized ? HostResized : HostSame;
}

bool HostFailed() {
    return failed;
}

void HostClose() {
    if (connection == nullptr) return;
    XCloseDisplay(connection);
    connection = nullptr;
    host = 0;
}
