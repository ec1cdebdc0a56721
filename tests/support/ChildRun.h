// ChildRun: runs a piece of a test in a forked child, for code that might hang (a FIFO that
// blocks an open) or that must meet file permissions (root may write anywhere).
//
//   EXPECT_EQ(RunInChild([] { return ReadFrameDelay() == 30 ? 0 : 1; }, Unprivileged), 0);
#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

enum ChildRights { AsIs, Unprivileged };

constexpr uid_t NobodyId = 65534;

// The child's exit code: what `body` returned; 100 when it could not drop its rights; 101
// when it was still running after `seconds` (a hang).
inline int RunInChild(const std::function<int()>& body, ChildRights rights = AsIs,
                      unsigned seconds = 20) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Root passes every permission check; "nobody" meets them like a user.
        if (rights == Unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0))
            _exit(100);
        signal(SIGALRM, [](int) { _exit(101); });
        alarm(seconds);
        _exit(body());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
