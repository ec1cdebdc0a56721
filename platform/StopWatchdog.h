// StopWatchdog: the last resort after a request to stop, which nothing can block.
//
// A screen saver's hack must end when it is told to, yet a library may block for good (a video
// driver stuck in a lock of its own), and then no check between frames is ever reached again.
// Once armed, a thread of its own waits a grace period; if the process is still alive then, it
// runs the given last words (say, storing the show's progress) on a thread of their own and
// ends the process with _exit(0) as soon as they are done, or when `lastWordsMs` have passed,
// whatever they wait for (a lock that another program holds, a disk slow to sync). A settings
// file that a thread was replacing then stays as it was, and its temporary file goes
// (TextFileAbandonWrites). So the process ends at most graceMs + lastWordsMs + 50 ms after the
// request. Arming is async-signal-safe (one write to a pipe), so a signal handler can do it.
// Before WatchdogStart, arming does nothing.
//
// The last words never run alongside the exit handlers, which destroy what they may read: once
// exit() has begun they are skipped (the process still ends in time when an exit handler
// hangs), and an exit() that begins while they run waits for the watchdog to end the process.
//
//   WatchdogStart(StoreProgress, 1000, 300);
//   ...on SIGTERM, or when the user or the daemon ends the show: WatchdogArm();
#pragma once

#include <cstdint>

// Starts the watching thread (once per process; later calls change nothing). The thread
// blocks SIGTERM and SIGINT, so that they keep interrupting the main thread's sleeps.
void WatchdogStart(void (*lastWords)(), int32_t graceMs, int32_t lastWordsMs);
void WatchdogArm();
