// StopWatchdog: the last resort after a request to stop, which no library can block.
//
// A screen saver's hack must end when it is told to, yet a library may block for good (a video
// driver stuck in a lock of its own), and then no check between frames is ever reached again.
// Once armed, a thread of its own waits a grace period; if the process is still alive then, it
// calls the given last words (say, storing the show's progress) and ends with _exit(0). Arming
// is async-signal-safe (one write to a pipe), so a signal handler can do it. Before
// WatchdogStart, arming does nothing.
//
//   WatchdogStart(StoreProgress, 1000);
//   ...on SIGTERM, or when the user or the daemon ends the show: WatchdogArm();
#pragma once

#include <cstdint>

// Starts the watching thread (once per process; later calls change nothing). The thread
// blocks SIGTERM and SIGINT, so that they keep interrupting the main thread's sleeps.
void WatchdogStart(void (*lastWords)(), int32_t graceMs);
void WatchdogArm();
