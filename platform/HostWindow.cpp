#include "platform/HostWindow.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Xlib's error handler is process-wide, so what it records is too: one host per process.
volatile int32_t errors = 0;
int32_t forgiven = 0;
bool destroyed = false;
XErrorHandler previousHandler = nullptr;

// The only window the show touches that can vanish is the host, so an error means it is gone
// (or refused us): record it and let the show end in order, where Xlib's default handler would
// exit on the spot.
int RecordError(Display*, XErrorEvent*) {
    errors = errors + 1;
    return 0;
}

std::string Hex(unsigned long window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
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

bool HostWindow::Open(unsigned long window, std::string& error) {
    Close();
    connection = XOpenDisplay(nullptr);
    if (connection == nullptr) {
        const char* name = std::getenv("DISPLAY");
        error = "cannot open the display \"" + std::string(name != nullptr ? name : "") + "\"";
        return false;
    }
    errors = 0;
    forgiven = 0;
    destroyed = false;
    previousHandler = XSetErrorHandler(RecordError);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection, window, &attributes) == 0 || Failed()) {
        error = "Cannot use window " + Hex(window) + ": no such window";
        Close();
        return false;
    }
    XSelectInput(connection, window, StructureNotifyMask);
    XSync(connection, False);
    if (Failed()) {
        error = "Cannot use window " + Hex(window) + ": it refused to be followed";
        Close();
        return false;
    }
    host = window;
    width = attributes.width;
    height = attributes.height;
    return true;
}

HostChange HostWindow::Poll(int32_t& newWidth, int32_t& newHeight) {
    newWidth = width;
    newHeight = height;
    if (connection == nullptr) return HostGone;
    bool resized = false;
    while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == host) {
            destroyed = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == host &&
                   (event.xconfigure.width != width || event.xconfigure.height != height)) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
            resized = true;
        }
    }
    if (Failed()) return HostGone;
    newWidth = width;
    newHeight = height;
    return resized ? HostResized : HostSame;
}

bool HostWindow::Failed() const {
    return destroyed || errors > forgiven;
}

int32_t HostWindow::ErrorCount() const {
    return errors;
}

void HostWindow::Forgive() {
    forgiven = errors;
}

void HostWindow::Close() {
    if (connection == nullptr) return;
    XCloseDisplay(connection);
    XSetErrorHandler(previousHandler);
    connection = nullptr;
    host = 0;
}
