// SignalRelay: the handler reads the children of the process from /proc and signals them.
// Everything it calls is async-signal-safe (open, read, close, kill, signal, raise).
#include "platform/SignalRelay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Writes "/proc/self/task/<tid>/children" into `path` without the C library's formatting.
void ChildrenPath(char (&path)[64]) {
    const char head[] = "/proc/self/task/";
    const char tail[] = "/children";
    char digits[24];
    int count = 0;
    // The children started by the main thread, whose id is the process id.
    long tid = getpid();
    do {
        digits[count++] = static_cast<char>('0' + tid % 10);
        tid /= 10;
    } while (tid > 0);
    int at = 0;
    for (const char* c = head; *c; ++c)
        path[at++] = *c;
    while (count > 0)
        path[at++] = digits[--count];
    for (const char* c = tail; *c; ++c)
        path[at++] = *c;
    path[at] = '\0';
}

// Signals every child listed in the children file; returns how many were found.
int SignalChildren(int signal) {
    char path[64];
    ChildrenPath(path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    int found = 0;
    long pid = 0;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else if (pid > 0) {
                kill(static_cast<pid_t>(pid), signal);
                ++found;
                pid = 0;
            }
        }
    }
    if (pid > 0) {
        kill(static_cast<pid_t>(pid), signal);
        ++found;
    }
    close(fd);
    return found;
}

void Relay(int signal) {
    const int saved = errno;
    if (SignalChildren(signal) == 0) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
    errno = saved;
}

void Install(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The wait for the child goes on after the handler ran.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

void SignalRelayStart() {
    Install(Relay);
}

void SignalRelayStop() {
    Install(SIG_DFL);
}
