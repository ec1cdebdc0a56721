// XDisplay: connection, error handler, windows and the event wait of the front-end.
#include "platform/XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

Display* connection = nullptr;
int lastError = 0;          // error code of the latest failed request, 0 when none failed
int wakePipe[2] = {-1, -1}; // written by the SIGTERM handler, read by XdNextEvent
Atom deleteWindow = None;
constexpr int OpenPatienceMs = 2000; // how long XdOpen waits for a resetting server

int RecordError(Display*, XErrorEvent* error) {
    lastError = error->error_code;
    return 0;
}

// Runs the requests queued so far and tells whether any of them failed.
bool RequestsSucceeded() {
    lastError = 0;
    XSync(connection, False);
    return lastError == 0;
}

void OnTerminate(int) {
    const char byte = 1;
    const int saved = errno;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake-up is already pending.
    }
    errno = saved;
}

bool HasTitle(Window window, const std::string& title) {
    char* name = nullptr;
    if (!XFetchName(connection, window, &name) || name == nullptr) return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

} // namespace

bool XdOpen() {
    if (connection != nullptr) return true;
    const char* name = getenv("DISPLAY");
    const bool named = name != nullptr && *name != '\0';
    constexpr int stepMs = 50;
    connection = XOpenDisplay(nullptr);
    for (int waitedMs = 0; connection == nullptr && named && waitedMs < OpenPatienceMs;
         waitedMs += stepMs) {
        usleep(stepMs * 1000);
        connection = XOpenDisplay(nullptr);
    }
    if (connection == nullptr) return false;
    XSetErrorHandler(RecordError);
    deleteWindow = XInternAtom(connection, "WM_DELETE_WINDOW", False);
    return true;
}

void XdClose() {
    if (connection == nullptr) return;
    XCloseDisplay(connection);
    connection = nullptr;
}

_XDisplay* XdConnection() {
    return connection;
}

bool XdSync() {
    return connection != nullptr && RequestsSucceeded();
}

bool XdWindowExists(unsigned long window) {
    XWindowAttributes attributes;
    if (connection == nullptr || window == 0) return false;
    lastError = 0;
    const Status ok = XGetWindowAttributes(connection, window, &attributes);
    return ok != 0 && lastError == 0;
}

bool XdWindowSize(unsigned long window, int32_t& width, int32_t& height) {
    XWindowAttributes attributes;
    if (!XdWindowExists(window)) return false;
    XGetWindowAttributes(connection, window, &attributes);
    width = attributes.width;
    height = attributes.height;
    return RequestsSucceeded();
}

bool XdIsRootWindow(unsigned long window) {
    if (connection == nullptr) return false;
    for (int screen = 0; screen < ScreenCount(connection); ++screen)
        if (RootWindow(connection, screen) == window) return true;
    return false;
}

unsigned long XdCreateChild(unsigned long parent, int32_t left, int32_t top, int32_t width,
                            int32_t height, const std::string& className,
                            const std::string& windowName) {
    if (connection == nullptr || width <= 0 || height <= 0) return 0;
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    // No background: the paint handler draws every pixel, so the server need not clear.
    attributes.background_pixmap = None;
    lastError = 0;
    const Window child = XCreateWindow(
        connection, parent, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
        0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
    if (!RequestsSucceeded() || child == 0) return 0;
    XClassHint hint;
    hint.res_name = const_cast<char*>(className.c_str());
    hint.res_class = const_cast<char*>(className.c_str());
    XSetClassHint(connection, child, &hint);
    XStoreName(connection, child, windowName.c_str());
    XSetWMProtocols(connection, child, &deleteWindow, 1);
    XMapWindow(connection, child);
    if (!RequestsSucceeded()) {
        XDestroyWindow(connection, child);
        XSync(connection, False);
        return 0;
    }
    return child;
}

void XdDestroyWindow(unsigned long window) {
    if (connection == nullptr || window == 0) return;
    XDestroyWindow(connection, window);
    RequestsSucceeded();
}

unsigned long XdFindTopLevel(const std::string& title) {
    if (connection == nullptr) return 0;
    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (!XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        if (HasTitle(children[i], title)) {
            found = children[i];
            break;
        }
        // A reparenting window manager puts the application's window inside a frame.
        Window* inner = nullptr;
        unsigned innerCount = 0;
        if (XQueryTree(connection, children[i], &root, &parent, &inner, &innerCount)) {
            for (unsigned j = 0; j < innerCount && found == 0; ++j)
                if (HasTitle(inner[j], title)) found = inner[j];
            if (inner != nullptr) XFree(inner);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

void XdCatchTerminate() {
    if (wakePipe[0] < 0) {
        if (pipe(wakePipe) != 0) return;
        for (int fd : wakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

bool XdNextEvent(XdEvent& event) {
    event = {XdEventOther, 0};
    if (connection == nullptr) return false;
    while (XPending(connection) == 0) {
        pollfd waits[2] = {{ConnectionNumber(connection), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int ready = poll(waits, wakePipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && (waits[1].revents & POLLIN)) {
            char byte;
            while (read(wakePipe[0], &byte, 1) > 0) {
            }
            event.kind = XdEventTerminate;
            return true;
        }
        if (ready > 0 && (waits[0].revents & (POLLERR | POLLHUP))) return false;
    }
    XEvent x;
    XNextEvent(connection, &x);
    switch (x.type) {
    case Expose:
        event.window = x.xexpose.window;
        // Only the last exposure of a series asks for the paint.
        if (x.xexpose.count == 0) event.kind = XdEventExpose;
        break;
    case DestroyNotify:
        event.kind = XdEventDestroy;
        event.window = x.xdestroywindow.window;
        break;
    case ClientMessage:
        if (static_cast<Atom>(x.xclient.data.l[0]) == deleteWindow) {
            event.kind = XdEventClose;
            event.window = x.xclient.window;
        }
        break;
    default:
        break;
    }
    return true;
}
