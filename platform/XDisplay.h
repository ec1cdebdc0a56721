// XDisplay: the front-end's connection to the X server and the windows it deals with.
//
// One connection per process, opened by XdOpen and closed by XdClose. Xlib's default
// error handler ends the process; XdOpen replaces it with one that only records the error,
// so a window number that names no window, or a child that cannot be made, becomes a
// false result instead. Window ids are plain numbers (X resource ids).
//
//   if (XdOpen()) {
//       XdWindowSize(parent, w, h);
//       unsigned long child = XdCreateChild(parent, 0, 0, w, h, "Class", "Name");
//       XdEvent event;
//       while (XdNextEvent(event) && event.kind != XdEventDestroy) { ... }
//       XdClose();
//   }
//
// XdNextEvent also wakes for SIGTERM once XdCatchTerminate() has been called.
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

// An X server resets when its last client leaves and refuses connections while it does (a
// fraction of a second), so XdOpen tries again for up to two seconds when $DISPLAY is set.
bool XdOpen();
void XdClose();
// The connection, for the other platform units; nullptr when closed.
_XDisplay* XdConnection();
// Runs the requests queued so far; false when any of them failed.
bool XdSync();

// True when `window` names an existing window.
bool XdWindowExists(unsigned long window);
// The window's inside size (its border excluded): what a child at (0, 0) can cover.
bool XdWindowSize(unsigned long window, int32_t& width, int32_t& height);
// True when `window` is the root window of one of the display's screens.
bool XdIsRootWindow(unsigned long window);
// A visible child of `parent` at (left, top) in parent coordinates, with WM_CLASS
// (className for both name and class) and WM_NAME set; 0 when it cannot be made. The child
// reports exposures and its own destruction, which also follows from its parent's.
unsigned long XdCreateChild(unsigned long parent, int32_t left, int32_t top, int32_t width,
                            int32_t height, const std::string& className,
                            const std::string& windowName);
void XdDestroyWindow(unsigned long window);
// The first top-level window (a child of the root, or a child of such a window manager
// frame) whose WM_NAME equals `title`; 0 when there is none or no display.
unsigned long XdFindTopLevel(const std::string& title);

enum XdEventKind {
    XdEventOther,
    XdEventExpose,    // a window needs painting (only the last of a series is reported)
    XdEventDestroy,   // a window was destroyed
    XdEventClose,     // the window manager asks a window to close
    XdEventTerminate, // the process received SIGTERM
};

struct XdEvent {
    XdEventKind kind;
    unsigned long window;
};

// From now on SIGTERM ends the wait of XdNextEvent with XdEventTerminate.
void XdCatchTerminate();
// Waits for the next event; false when the connection is gone.
bool XdNextEvent(XdEvent& event);
