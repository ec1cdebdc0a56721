// Children: small helpers for tests that start real processes.
#pragma once

#include "platform/Process.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Full path of a program built from tests/helpers.
inline std::string HelperPath(const std::string& name) {
    return std::string(VORLA_BUILD_DIR) + "/tests/" + name;
}

// Starts a helper program; -1 when it could not be started.
inline pid_t StartHelper(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{HelperPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = -1;
    return ProcStart(argv, "", pid) ? pid : -1;
}

// Polls `condition` every 10 ms for up to `seconds`; its last answer.
inline bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
