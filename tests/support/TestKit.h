// Test kit for programs and X clients: a temporary folder, a private Xvfb server and child
// processes started with their own environment. Header only, so that every *_test.cpp may include
// it.
#pragma once

#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// An Xvfb server on a free display number ("-displayfd"), stopped at the end.
class Xvfb {
  public:
    // screen: "WxHxD", for example "1024x768x24" or "1024x768x8" (PseudoColor); `more`: further
    // server arguments, for example {"+xinerama", "-screen", "1", "800x600x24"} for two monitors.
    explicit Xvfb(const std::string& screen = "640x480x24",
                  const std::vector<std::string>& more = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool Running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& Display() const { return display_; } // ":N"
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// An exclusive lock among the test processes that ctest runs side by side, for tests that need
// a per-user resource (a single-instance marker) to themselves; held until the end of scope.
// The player's marker is one per user in each network namespace, so the lock is too: suites run
// side by side under `unshare -n` (several developers on one machine) need not wait for each
// other, while the tests of one suite still take turns.
class TestLock {
  public:
    explicit TestLock(const std::string& name) {
        char space[64] = {};
        const ssize_t length = readlink("/proc/self/ns/net", space, sizeof space - 1);
        std::string tag;
        for (ssize_t i = 0; i < length; ++i)
            if (space[i] >= '0' && space[i] <= '9') tag += space[i];
        fd_ = open(
            ("/tmp/vorlatic-effect-" + name + (tag.empty() ? "" : "-" + tag) + ".lock").c_str(),
            O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~TestLock() {
        if (fd_ >= 0) close(fd_);
    }
    TestLock(const TestLock&) = delete;
    TestLock& operator=(const TestLock&) = delete;

  private:
    int fd_ = -1;
};

// Environment changes for a child: a value of "\x01" removes the variable.
using EnvChanges = std::map<std::string, std::string>;
constexpr const char* Unset = "\x01";

// Polls `condition` every 20 ms for up to `ms`; its last result.
template <class F> bool WaitFor(F condition, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

extern char** environ;

// Starts argv[0] with the changed environment; standard output and error go to `output`
// when it is not empty.
inline pid_t StartChild(const std::vector<std::string>& argv, const EnvChanges& env,
                        const std::string& output = "");
// Exit status as from waitpid, or -1 when the child has not ended within `ms`.
inline int WaitChild(pid_t pid, int ms);

inline Xvfb::Xvfb(const std::string& screen, const std::vector<std::string>& more) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", fd,    "-screen", "0",
                                  screen,          "-nolisten",  "tcp", "-noreset"};
    argv.insert(argv.end(), more.begin(), more.end());
    pid_ = StartChild(argv, {}, "/dev/null");
    close(fds[1]);
    pollfd wait{fds[0], POLLIN, 0};
    char buffer[32] = {};
    if (poll(&wait, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        if (n > 0)
            display_ = ":" + std::string(buffer, static_cast<size_t>(n - (buffer[n - 1] == '\n')));
    }
    close(fds[0]);
}

inline Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        WaitChild(pid_, 5000);
    }
}

inline pid_t StartChild(const std::vector<std::string>& argv, const EnvChanges& env,
                        const std::string& output) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string::npos) merged[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : env) {
        if (value == Unset)
            merged.erase(name);
        else
            merged[name] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args)
        argp.push_back(arg.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline int WaitChild(pid_t pid, int ms) {
    int status = -1;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
    return ended ? status : -1;
}

// True while process `pid` runs: not ended, and not a zombie waiting to be reaped (which a
// process started by another cannot reap).
inline bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline bool FileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

inline std::string VorlaRunPath() {
    return std::string(VORLA_BUILD_DIR) + "/saver/VorlaRun";
}

inline std::string HelperPath(const std::string& name) {
    return std::string(VORLA_BUILD_DIR) + "/tests/" + name;
}

// Runs xdotool with the arguments on the display; true when it succeeded.
inline bool XDoTool(const std::string& display, const std::vector<std::string>& arguments,
                    const std::string& output = "/dev/null") {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int status = WaitChild(StartChild(argv, {{"DISPLAY", display}}, output), 20000);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
