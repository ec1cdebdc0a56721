// SignalRelay: passes SIGTERM and SIGINT on to this process's children while it waits for
// them, so that stopping a waiting parent never leaves a running child behind.
//
//   SignalRelayStart();
//   RunAndWait(...);      // a SIGTERM now reaches the child; the wait ends when it exits
//   SignalRelayStop();
//
// When the signal arrives and there is no child (not yet started, or already ended), the
// process itself ends by the signal as it would have without the relay.
#pragma once

void SignalRelayStart();
// Back to the default handling of both signals.
void SignalRelayStop();
