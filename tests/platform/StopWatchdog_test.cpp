// The stop watchdog as a stopped program meets it: a helper that never ends by itself, or whose
// exit hangs, gets SIGTERM. Whatever its last words wait for (a lock that another program holds,
// a sync that never ends), it ends within 1.5 s of the request, and the settings file they were
// writing stays as it was, with no temporary file beside it.
#include "framework/settings/RegistryAccess.h"
#include "tests/support/BlockedStore.h"
#include "tests/support/SettingsDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int64_t GraceMs = 1000; // the helper's

TEST(StopWatchdog, EndsTheProgramInTimeWhateverItsLastWordsWaitFor) {
    enum Block { Nothing, Lock, Syncs };
    // The player's time for its last words: what it waits for does not count after it.
    constexpr int64_t Bounded = 300;
    // Time enough for any busy disk: the program ends as soon as its last words are done.
    constexpr int64_t Ample = 20000;
    const struct {
        const char* name;
        const char* mode; // of watchdog_child
        Block block;
        int64_t lastWordsMs;
        bool spoken; // the last words stored their value
    } cases[] = {
        {"nothing in the way", "stuck", Nothing, Ample, true},
        {"the lock held by another program", "stuck", Lock, Bounded, false},
        {"a sync that never ends", "stuck", Syncs, Bounded, false},
        // exit() waits for the end that the watchdog brings, instead of freeing what the last
        // words use: the watchdog's status, not the program's 7.
        {"exit() while the last words run", "exit", Nothing, Bounded, false},
        // Once exit() is under way the last words do not run, yet a hung exit does not last.
        {"an exit handler that hangs", "hung-exit", Nothing, Bounded, false},
    };
    for (const auto& c : cases) {
        SettingsDir settings;
        const std::string before =
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n\"Old\"=\"1\"\n";
        settings.Put("HKEY_LOCAL_MACHINE.reg", before);
        const std::string gate = settings.Path() + "/gate";
        EnvChanges env;
        if (c.block == Syncs) {
            WriteFile(gate, "");
            env = HeldSyncs(gate);
        }
        std::optional<HeldLock> lock;
        if (c.block == Lock) {
            lock.emplace(settings.File("HKEY_LOCAL_MACHINE.reg.lock"));
            ASSERT_TRUE(lock->Held());
        }
        const std::string output = settings.Path() + "/output.txt";
        const pid_t pid = StartChild(
            {HelperPath("watchdog_child"), c.mode, std::to_string(c.lastWordsMs)}, env, output);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(output) == "ready\n"; }, 20000))
            << c.name << ": " << ReadFile(output);
        const Stopped stop = StopAndTime(pid, int(GraceMs + c.lastWordsMs + 10000));
        if (stop.status == -1) {
            ADD_FAILURE() << c.name << ": the program outlived its stop request";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(stop.status) && WEXITSTATUS(stop.status) == 0)
            << c.name << ": " << stop.status << " " << ReadFile(output);
        std::printf("%s: ended %lld ms after the stop request\n", c.name,
                    static_cast<long long>(stop.ms));
        // Within 1.5 s for the player's bound; before the deadline when the words were done.
        if (c.lastWordsMs == Bounded) {
            EXPECT_LE(stop.ms, 1500) << c.name;
        } else {
            EXPECT_LT(stop.ms, GraceMs + c.lastWordsMs) << c.name << ": waited out the deadline";
        }
        EXPECT_GE(stop.ms, GraceMs) << c.name << ": the grace was cut short";
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, "\\Software\\Test", "Words", ""),
                  c.spoken ? "spoken" : "")
            << c.name;
        if (!c.spoken) {
            EXPECT_EQ(settings.Get("HKEY_LOCAL_MACHINE.reg"), before) << c.name;
        }
        EXPECT_TRUE(TempFilesIn(settings.Path()).empty()) << c.name;
        if (c.block == Syncs) {
            EXPECT_TRUE(FileExists(gate + ".held")) << "no sync was held";
        }
    }
}

} // namespace
