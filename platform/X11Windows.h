// X11Windows: the few questions the framework asks of the X server about top-level windows.
#pragma once

// The active top-level window (_NET_ACTIVE_WINDOW), else the root window; 0 without a display.
unsigned long X11ActiveOrRootWindow();
