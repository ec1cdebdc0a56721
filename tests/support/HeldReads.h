// Reads held on purpose: a child process whose reads of one file stop in the middle of it
// (tests/preload/hold_reads.cpp) until the test lets them go, for tests that must act while a
// decode is under way, whatever the machine's speed.
//
//   HeldReads hold{"large.png", size / 2, temp.File("held"), ""};
//   pid_t pid = StartChild(argv, hold.Env(), output);
//   WaitFor([&] { return FileExists(hold.mark); }, 60000);  // the decode is in the middle now
//
// A test of code in the test program itself runs its own body again in such a child:
//   if (!ReadsAreHeld()) { ...prepare...; EXPECT_EQ(RunThisTestHeld(hold, env, output), 0); return;
//   }
//   ...the body, in the child...
#pragma once

#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>

struct HeldReads {
    std::string name;    // the file's last path component
    int64_t from = 0;    // reads from this byte on are held
    std::string mark;    // created once a read is held
    std::string release; // the reads go on once this exists; empty: never

    EnvChanges Env() const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        // The library comes before the sanitizer's runtime, which then need not be first.
        EnvChanges env{{"LD_PRELOAD", HelperPath("hold_reads.so")},
                       {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "detect_leaks=0") +
                                            ":verify_asan_link_order=0"},
                       {"VORLA_HOLD_NAME", name},
                       {"VORLA_HOLD_FROM", std::to_string(from)},
                       {"VORLA_HOLD_MARK", mark}};
        if (!release.empty()) env.emplace("VORLA_HOLD_RELEASE", release);
        return env;
    }
};

// True in a child that RunThisTestHeld started.
inline bool ReadsAreHeld() {
    return std::getenv("VORLA_HOLD_NAME") != nullptr;
}

// Runs the current test again in a child with `hold` and `more` in its environment; its exit
// status (0 when the test passed there), or -1 when it did not end within two minutes. The
// child's output goes to `output`.
inline int RunThisTestHeld(const HeldReads& hold, EnvChanges more, const std::string& output) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EnvChanges env = hold.Env();
    env.merge(more);
    const pid_t pid = StartChild(
        {self, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()}, env,
        output);
    const int status = WaitChild(pid, 120000);
    if (status == -1) kill(pid, SIGKILL), WaitChild(pid, 5000);
    return status;
}
