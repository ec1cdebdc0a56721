// QuitSignal: SIGTERM and SIGINT as a polite request to end, checked where the program can stop.
//
// A screen-saver daemon stops its hack with one SIGTERM and may wait for it, so the show must
// notice the signal wherever it is (waiting for an input grab, loading, between frames) and
// end promptly, without ever opening its screen after the request. Installing the handlers
// before SDL starts also keeps SDL from turning the signals into events of its own. A signal
// also arms the StopWatchdog, when the program started one.
//
//   QuitSignalCatch();
//   while (!QuitSignalled()) { ...one frame... }
#pragma once

// Installs the handlers (without SA_RESTART, so sleeps end early) and clears the flag.
void QuitSignalCatch();
// True once SIGTERM or SIGINT has arrived since QuitSignalCatch.
bool QuitSignalled();
// Back to the default handling of both signals.
void QuitSignalRelease();
