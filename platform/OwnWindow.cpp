#include "platform/OwnWindow.h"

#include "platform/HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool OwnWindow::Open(int32_t width, int32_t height, const std::string& title, std::string& error) {
    Close();
    connection = HostOpenDisplay(error);
    if (connection == nullptr) return false;
    const int screen = DefaultScreen(connection);
    window = XCreateSimpleWindow(connection, RootWindow(connection, screen), 0, 0, unsigned(width),
                                 unsigned(height), 0, BlackPixel(connection, screen),
                                 BlackPixel(connection, screen));
    XStoreName(connection, window, title.c_str());
    // Its destruction by someone else must be seen, so that Close does not destroy it again.
    XSelectInput(connection, window, StructureNotifyMask);
    Atom deleteWindow = XInternAtom(connection, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(connection, window, &deleteWindow, 1);
    deleteAtom = deleteWindow;
    XMapWindow(connection, window);
    // The window exists for other connections (the presenter's) once the server has it.
    XSync(connection, False);
    closeAsked = false;
    destroyed = false;
    return true;
}

bool OwnWindow::CloseAsked() {
    if (connection == nullptr) return false;
    while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom)
            closeAsked = true;
        else if (event.type == DestroyNotify && event.xdestroywindow.window == window)
            destroyed = true;
    }
    return closeAsked;
}

void OwnWindow::Close() {
    if (connection == nullptr) return;
    XSync(connection, False);
    CloseAsked(); // reads a destruction that already happened
    if (!destroyed) XDestroyWindow(connection, window);
    XCloseDisplay(connection);
    connection = nullptr;
    window = 0;
}
