// Children: small helpers for tests that start real processes.
#pragma once

#include "platform/Process.h"
#include "tests/support/TestKit.h"

#include <csignal>
#include <string>
#include <vector>

// Starts a helper program; -1 when it could not be started.
inline pid_t StartHelper(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{HelperPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = -1;
    return ProcStart(argv, "", pid) ? pid : -1;
}
