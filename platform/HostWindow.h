// HostWindow: a window the show draws into but does not own (a screen-saver daemon's window,
// a settings preview pane, or the root window), on a connection of the show's own.
//
// The daemon may run the next hack in the same window, and the root window is everybody's, so
// the host is left exactly as it was found. What this unit changes, and nothing else:
// - it selects StructureNotifyMask on the window for its own connection (X keeps event masks
//   per client: other clients' selections and the window's attributes stay as they are, and
//   the selection ends with the connection);
// - while a host is open, Xlib's process-wide error handler is replaced (Xlib allows only one)
//   by one that records a failure on the host's own connection instead of exiting, so that the
//   show can end in order (and store its progress) when the daemon takes the window away, and
//   hands every other connection's errors to the handler it replaced; Close puts that handler
//   back. Because the handler is told only the connection, the unit keeps two process-wide
//   values, the open host and the replaced handler: one open host per process.
// It never sets the window's colormap, attributes, cursor or properties.
//
//   HostWindow host;
//   if (HostParseId("0x400D80", window) && host.Open(window, error)) {
//       each frame: switch (host.Poll(width, height)) { HostResized: ...; HostGone: ... }
//   }   // the destructor closes the connection
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

// A window number as daemons write it: decimal or 0x hexadecimal, 1..2^32-1 (X ids are
// 32-bit); false for anything else.
bool HostParseId(const std::string& text, unsigned long& window);
// A connection of its own to $DISPLAY; nullptr, with the reason in `error`, without one.
_XDisplay* HostOpenDisplay(std::string& error);
// The root window of $DISPLAY's default screen; 0 without a display.
unsigned long HostRootWindow();

enum HostChange { HostSame, HostResized, HostGone };

class HostWindow {
  public:
    HostWindow() = default;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    ~HostWindow() { Close(); }

    // Opens the connection and starts following `window`. False, with the reason in `error`,
    // when there is no display or no such window.
    bool Open(unsigned long window, std::string& error);
    // Reads what happened to the window since the last call without waiting; width and height
    // hold its newest size.
    HostChange Poll(int32_t& width, int32_t& height);
    // True once the window was destroyed or a request on this connection failed.
    bool Failed() const;
    void Close();

    // For the units that draw into the window (HostImage).
    _XDisplay* Connection() const { return connection; }
    unsigned long Id() const { return host; }
    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    // Errors recorded so far; a unit that tries an optional request (a shared-memory attach)
    // compares the count before and after, and Forgive()s the ones it expected.
    int32_t ErrorCount() const;
    void Forgive();

  private:
    friend struct HostErrorRecorder; // Xlib's error handler, in HostWindow.cpp

    _XDisplay* connection = nullptr;
    unsigned long host = 0;
    int32_t width = 0, height = 0;
    // Written by the error handler, which runs inside Xlib calls on this thread.
    volatile int32_t errors = 0;
    int32_t forgiven = 0;
    bool destroyed = false;
};
