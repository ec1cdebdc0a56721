#include "platform/StopWatchdog.h"

#include "platform/TextFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

// Who ends the process: nobody yet, the watchdog (its last words are under way), or exit().
enum Phase : int { Watching, Speaking, Exiting };

int wakeRead = -1;
volatile int wakeWrite = -1;
void (*finalWords)() = nullptr;
int32_t graceTime = 0;     // milliseconds
int32_t lastWordsTime = 0; // milliseconds
std::atomic<int> phase{Watching};
sem_t spoken; // posted when the last words are done

void Pause(int32_t ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void* Speak(void*) {
    finalWords();
    sem_post(&spoken);
    return nullptr;
}

// Runs the last words on a thread of their own and waits for them, at most lastWordsTime.
void SayLastWords() {
    if (finalWords == nullptr) return;
    pthread_t speaker;
    if (pthread_create(&speaker, nullptr, Speak, nullptr) != 0) return;
    pthread_detach(speaker);
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += lastWordsTime / 1000;
    deadline.tv_nsec += (lastWordsTime % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&spoken, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
    }
}

void* Watch(void*) {
    char byte = 0;
    while (read(wakeRead, &byte, 1) != 1) {
    }
    Pause(graceTime);
    int expected = Watching;
    if (phase.compare_exchange_strong(expected, Speaking))
        SayLastWords();
    else
        Pause(lastWordsTime); // exit() is under way: the same time for its handlers to end it
    TextFileAbandonWrites();
    _exit(0);
}

void AtExit() {
    int expected = Watching;
    if (phase.compare_exchange_strong(expected, Exiting)) return;
    // The last words are under way and may read what the exit handlers destroy: the watchdog
    // ends the process within its bound.
    for (;;)
        pause();
}

} // namespace

void WatchdogStart(void (*lastWords)(), int32_t graceMs, int32_t lastWordsMs) {
    if (wakeWrite >= 0) return;
    int ends[2];
    if (sem_init(&spoken, 0, 0) != 0 || pipe2(ends, O_CLOEXEC) != 0) return;
    // A full pipe must never block the signal handler: one byte is enough to wake the thread.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    wakeRead = ends[0];
    finalWords = lastWords;
    graceTime = graceMs;
    lastWordsTime = lastWordsMs;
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
    std::atexit(AtExit);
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
