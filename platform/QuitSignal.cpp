#include "platform/QuitSignal.h"

#include "platform/StopWatchdog.h"

#include <signal.h>

namespace {

volatile sig_atomic_t requested = 0;

void OnSignal(int) {
    requested = 1;
    WatchdogArm();
}

void Install(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

void QuitSignalCatch() {
    requested = 0;
    Install(OnSignal);
}

bool QuitSignalled() {
    return requested != 0;
}

void QuitSignalRelease() {
    Install(SIG_DFL);
}
