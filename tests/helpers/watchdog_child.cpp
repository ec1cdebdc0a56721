// Test helper: a program that its stop watchdog has to end. It catches SIGTERM, which arms the
// watchdog (a grace of 1000 ms, then last words of at most <ms> milliseconds), prints "ready"
// and then:
//   watchdog_child stuck <ms>      never ends by itself; the last words store "Words" = "spoken"
//                                  in "\Software\Test" of HKEY_LOCAL_MACHINE
//   watchdog_child exit <ms>       the last words tell the main thread, which then returns 7 (so
//                                  exit() runs), and wait for good
//   watchdog_child hung-exit <ms>  the main thread returns 7 at SIGTERM, and an exit handler
//                                  hangs; the last words are those of "stuck"
#include "platform/QuitSignal.h"
#include "platform/Registry.h"
#include "platform/StopWatchdog.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int spoke[2] = {-1, -1}; // the last words of "exit" write a byte here

void StoreWords() {
    std::string why;
    RegStoreWriteValue(HKEY_LOCAL_MACHINE, "Software\\Test",
                       QregValue{"Words", REG_SZ, std::string("spoken", 7)}, why);
}

void SignalAndWait() {
    const char byte = 1;
    (void)!write(spoke[1], &byte, 1);
    for (;;)
        pause();
}

void Hang() {
    for (;;)
        pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    if (mode != "stuck" && mode != "exit" && mode != "hung-exit") return 2;
    if (pipe(spoke) != 0) return 2;
    // Registered first, so it runs after the watchdog's own exit handler.
    if (mode == "hung-exit") std::atexit(Hang);
    QuitSignalCatch();
    WatchdogStart(mode == "exit" ? SignalAndWait : StoreWords, 1000, std::atoi(argv[2]));
    std::puts("ready");
    std::fflush(stdout);
    if (mode == "exit") {
        char byte = 0;
        while (read(spoke[0], &byte, 1) != 1) {
        }
        return 7;
    }
    // SIGTERM stays blocked outside sigsuspend, so that it cannot slip in before the wait.
    sigset_t term, others;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &others);
    while (mode == "stuck" || !QuitSignalled())
        sigsuspend(&others);
    return 7;
}
