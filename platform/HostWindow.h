// HostWindow: a window the show draws into but does not own (a screen-saver daemon's window,
// a settings preview pane, or the root window).
//
// The show's pixels reach the window through SDL (SDL_WINDOWID), which neither watches the
// window nor survives its destruction: Xlib's default error handler ends the process at the
// first request on a destroyed window. This unit keeps a connection of its own that follows
// the window's size and life, and replaces that handler with one that records the failure,
// so the show can end in order (and store its progress) when the daemon takes the window
// away. One host per process.
//
//   unsigned long window;
//   if (HostParseId("0x400D80", window) && HostOpen(window, width, height)) {
//       each frame: switch (HostPoll(width, height)) { HostResized: ...; HostGone: ... }
//       HostClose();
//   }
#pragma once

#include <cstdint>
#include <string>

// A window number as daemons write it: decimal or 0x hexadecimal, 1..2^32-1 (X ids are
// 32-bit); false for anything else.
bool HostParseId(const std::string& text, unsigned long& window);
// The root window of $DISPLAY's default screen; 0 without a display.
unsigned long HostRootWindow();
// Opens the connection, installs the error handler, and starts following `window`; its size
// goes to width and height. False when there is no display or no such window.
bool HostOpen(unsigned long window, int32_t& width, int32_t& height);

enum HostChange { HostSame, HostResized, HostGone };
// Reads what happened to the window since the last call without waiting; on HostResized
// width and height hold the newest size.
HostChange HostPoll(int32_t& width, int32_t& height);
// True once the window was destroyed or a request on any connection of the process failed.
bool HostFailed();
void HostClose();
