#include "platform/HostWindow.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Xlib's error handler is one plain function for the whole process and is told only the
// connection, so these two are forced: the open host the handler records for, and the handler
// it replaced, which still serves every other connection.
HostWindow* openHost = nullptr;
XErrorHandler previousHandler = nullptr;

} // namespace

struct HostErrorRecorder {
    static int Record(Display* display, XErrorEvent* event);
};

// The only window the show touches that can vanish is the host, so an error on the host's
// connection means it is gone (or refused us): record it and let the show end in order, where
// Xlib's default handler would exit on the spot. Errors on other connections go where they
// went before.
int HostErrorRecorder::Record(Display* display, XErrorEvent* event) {
    if (openHost != nullptr && display == openHost->connection) {
        openHost->errors = openHost->errors + 1;
        return 0;
    }
    return previousHandler != nullptr ? previousHandler(display, event) : 0;
}

namespace {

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

Display* HostOpenDisplay(std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        error = "cannot open the display \"" + std::string(name != nullptr ? name : "") + "\"";
    }
    return display;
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
    connection = HostOpenDisplay(error);
    if (connection == nullptr) return false;
    errors = 0;
    forgiven = 0;
    destroyed = false;
    openHost = this;
    previousHandler = XSetErrorHandler(HostErrorRecorder::Record);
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
    openHost = nullptr;
    connection = nullptr;
    host = 0;
}
