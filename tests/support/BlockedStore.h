// BlockedStore: the settings store blocked from outside, for tests of how a program ends then.
// A lock that another program holds (HeldLock: this test process), and a disk whose syncs never
// end (HeldSyncs: the fsync_hold preload, gated by a file). StopAndTime stops a child program
// and times its end; TempFilesIn finds what a write cut short left behind.
//
//   HeldLock lock(settings + "/HKEY_LOCAL_MACHINE.reg.lock");
//   const Stopped stop = StopAndTime(pid, 10000);
//   EXPECT_LE(stop.ms, 1500);
//   EXPECT_TRUE(TempFilesIn(settings).empty());
#pragma once

#include "tests/support/TestKit.h"

#include <cstdint>
#include <cstdlib>

// Holds an exclusive flock on `path` (created when missing) until the end of scope.
class HeldLock {
  public:
    explicit HeldLock(const std::string& path) {
        fd_ = open(path.c_str(), O_CREAT | O_RDONLY | O_CLOEXEC, 0644);
        held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// The environment for a program whose fsync and fdatasync wait while the file `gate` exists;
// the first one to wait creates "<gate>.held".
inline EnvChanges HeldSyncs(const std::string& gate) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The library comes before the sanitizer's runtime, which then need not be first.
    return {{"LD_PRELOAD", HelperPath("fsync_hold.so")},
            {"VORLA_FSYNC_GATE", gate},
            {"ASAN_OPTIONS",
             std::string(asan != nullptr ? asan : "detect_leaks=0") + ":verify_asan_link_order=0"}};
}

struct Stopped {
    int status = -1; // as from waitpid; -1 when the program had not ended (it is killed then)
    int64_t ms = 0;  // from the signal to the end seen
};

// Sends SIGTERM to `pid` and waits up to `ms` for it to end.
inline Stopped StopAndTime(pid_t pid, int ms) {
    kill(pid, SIGTERM);
    const auto asked = std::chrono::steady_clock::now();
    Stopped stop;
    stop.status = WaitChild(pid, ms);
    stop.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - asked)
                  .count();
    if (stop.status == -1) kill(pid, SIGKILL), WaitChild(pid, 5000);
    return stop;
}

// Names of the files in `folder` that end in ".tmp".
inline std::vector<std::string> TempFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            names.push_back(name);
    }
    return names;
}
