#include "platform/StopWatchdog.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

int wakeRead = -1;
volatile int wakeWrite = -1;
void (*finalWords)() = nullptr;
int32_t grace = 0; // milliseconds

void* Watch(void*) {
    char byte = 0;
    while (read(wakeRead, &byte, 1) != 1) {
    }
    timespec pause{grace / 1000, (grace % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    if (finalWords != nullptr) finalWords();
    _exit(0);
}

} // namespace

void WatchdogStart(void (*lastWords)(), int32_t graceMs) {
    if (wakeWrite >= 0) return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    // A full pipe must never block the signal handler: one byte is enough to wake the thread.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    wakeRead = ends[0];
    finalWords = lastWords;
    grace = graceMs;
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    pthread_t thread;
    const bool started = pthread_create(&thread, nullptr, Watch, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        close(ends[0]);
        close(ends[1]);
        wakeRead = -1;
        return;
    }
    pthread_detach(thread);
    wakeWrite = ends[1];
}

void WatchdogArm() {
    const int fd = wakeWrite;
    if (fd < 0) return;
    const int saved = errno;
    const char byte = 1;
    (void)!write(fd, &byte, 1);
    errno = saved;
}
