#include "framework/process/ProcessControl.h"

#include "tests/support/Children.h"
#include "tests/support/SettingsDir.h"

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A folder in which print_argv records its start into the file "argv".
class ArgvProbe {
  public:
    ArgvProbe() { setenv("VORLA_ARGV_OUT", dir.File("argv").c_str(), 1); }
    ~ArgvProbe() {
        unsetenv("VORLA_ARGV_OUT");
        unsetenv("VORLA_ARGV_DELAY_MS");
        unsetenv("VORLA_ARGV_WAIT_FOR");
    }
    // The recorded entries ("cwd=...", "arg=..."), empty when nothing was recorded.
    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        std::string text = dir.Get("argv"), entry;
        for (char c : text) {
            if (c != '\0') {
                entry += c;
                continue;
            }
            entries.push_back(entry);
            entry.clear();
        }
        return entries;
    }
    std::vector<std::string> Args() const {
        std::vector<std::string> args;
        for (const std::string& e : Entries())
            if (e.rfind("arg=", 0) == 0) args.push_back(e.substr(4));
        return args;
    }
    std::string Cwd() const {
        std::vector<std::string> e = Entries();
        return e.empty() ? std::string() : e[0].substr(4);
    }
    SettingsDir dir;
};

TEST(ProcessControl, QuotePath) {
    const std::pair<const char*, const char*> quote[] = {
        {"/usr/bin/prog", "/usr/bin/prog"},
        {"  /opt/my app/prog \t\r\n", "\"/opt/my app/prog\""},
        {"\"/opt/my app/prog\"", "\"/opt/my app/prog\""},
        {"\"/opt/my app/prog", "\"\"/opt/my app/prog\""},
        {"", ""},
    };
    for (const auto& [in, out] : quote)
        EXPECT_EQ(QuotePath(in), out) << in;
}

// No text of an argument may reach a shell: every byte arrives literally.
TEST(ProcessControl, RunAndWaitPassesArgumentsLiterally) {
    ArgvProbe probe;
    const std::string marker = probe.dir.File("pwned");
    const std::string nasty = "a b \"q\" ; touch " + marker + " $(touch " + marker + ") `touch " +
                              marker + "` 'x' \\ &|<>*";
    const std::string params = ProcQuoteArg(nasty) + " ; touch " + marker;
    ASSERT_TRUE(RunAndWait(HelperPath("print_argv"), params, "", false));
    EXPECT_EQ(probe.Args(), (std::vector<std::string>{nasty, ";", "touch", marker}));
    EXPECT_FALSE(probe.dir.Has("pwned"));
}

TEST(ProcessControl, RunAndWaitQuotesProgramAndDerivesFolder) {
    ArgvProbe probe;
    std::string folder = probe.dir.File("my programs");
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(HelperPath("print_argv"), folder + "/print argv");
    ASSERT_TRUE(RunAndWait(folder + "/print argv", "", "", false));
    EXPECT_EQ(probe.Cwd(), folder);
    EXPECT_TRUE(probe.Args().empty());

    ASSERT_TRUE(RunAndWait(" " + folder + "/print argv ", " one  two ", probe.dir.Path(), false));
    EXPECT_EQ(probe.Cwd(), probe.dir.Path());
    EXPECT_EQ(probe.Args(), (std::vector<std::string>{"one", "two"}));
}

TEST(ProcessControl, RunAndWaitWaitsOrFailsAtOnce) {
    ArgvProbe probe;
    setenv("VORLA_ARGV_DELAY_MS", "300", 1);
    ASSERT_TRUE(RunProgram(HelperPath("print_argv"), "late", "", false, true));
    EXPECT_EQ(probe.Args(), std::vector<std::string>{"late"}); // written after the delay
    EXPECT_FALSE(RunAndWait("/nonexistent/program", "", "", false));
    EXPECT_FALSE(RunAndWait("", "", "", false));
    EXPECT_FALSE(RunAndWait(HelperPath("print_argv"), "", "/nonexistent/folder", false));
}

// A stand-in for xdg-open that blocks until released shows that the caller does not wait,
// and that no child of ours is left to reap.
TEST(ProcessControl, ShellOpenNeverBlocksAndLeavesNoChild) {
    ArgvProbe probe;
    std::string bin = probe.dir.File("bin");
    std::filesystem::create_directory(bin);
    std::filesystem::copy_file(HelperPath("print_argv"), bin + "/xdg-open");
    const std::string release = probe.dir.File("release");
    setenv("VORLA_ARGV_WAIT_FOR", release.c_str(), 1);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    const std::string target = "https://example.org/a b?x=$(id)&y=`id`";
    bool opened = ShellOpen(target, "", "", false);
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(probe.dir.Has("argv")); // still blocked, and we have returned
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    probe.dir.Put("release", "");
    ASSERT_TRUE(WaitFor([&] { return probe.dir.Has("argv"); }, 20000));
    EXPECT_EQ(probe.Args(), std::vector<std::string>{target});
}

TEST(ProcessControl, ShellOpenWithParametersStartsTheProgram) {
    ArgvProbe probe;
    OpenDocument(""); // nothing to open: nothing happens
    ASSERT_TRUE(RunProgram(HelperPath("print_argv"), "\"x y\" z", probe.dir.Path(), true, false));
    ASSERT_TRUE(WaitFor([&] { return probe.dir.Has("argv"); }, 20000));
    EXPECT_EQ(probe.Args(), (std::vector<std::string>{"x y", "z"}));
    EXPECT_EQ(probe.Cwd(), probe.dir.Path());
    EXPECT_FALSE(ShellOpen("/nonexistent/program", "a", "", false));
}

std::string UniqueName(const std::string& base) {
    return base + " " + std::to_string(getpid());
}

TEST(ProcessControl, SemaphoreIsCreateOrFail) {
    const std::string name = UniqueName("Vorlatic Effect test");
    EXPECT_FALSE(SemExists(name));
    SemHandle sem = SemCreate(name);
    ASSERT_NE(sem, 0);
    EXPECT_TRUE(SemExists(name));
    EXPECT_TRUE(SemExists(name)); // looking does not use it up
    EXPECT_EQ(SemCreate(name), 0);
    EXPECT_FALSE(SemExists(name + "x"));
    SemClose(sem);
    EXPECT_FALSE(SemExists(name));
    SemClose(0);

    // Names too long for the mechanism are hashed, and still kept apart.
    const std::string longA = UniqueName(std::string(300, 'a')) + "1";
    const std::string longB = UniqueName(std::string(300, 'a')) + "2";
    SemHandle a = SemCreate(longA);
    ASSERT_NE(a, 0);
    EXPECT_TRUE(SemExists(longA));
    EXPECT_FALSE(SemExists(longB));
    SemHandle b = SemCreate(longB);
    EXPECT_NE(b, 0);
    SemClose(a);
    SemClose(b);
}

TEST(ProcessControl, SemaphoreOfKilledHolderIsGone) {
    const std::string name = UniqueName("/usr/lib/vorlatic/VorlaRun");
    pid_t holder = StartHelper("sem_holder", {name});
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(WaitFor([&] { return SemExists(name); }, 20000));
    EXPECT_EQ(SemCreate(name), 0);
    kill(holder, SIGKILL);
    ProcWait(holder);
    EXPECT_FALSE(SemExists(name));
    SemHandle sem = SemCreate(name);
    EXPECT_NE(sem, 0);
    SemClose(sem);
}

TEST(ProcessControl, SemaphoreIsNotInheritedByStartedPrograms) {
    const std::string mine = UniqueName("parent marker");
    const std::string theirs = UniqueName("child marker");
    SemHandle sem = SemCreate(mine);
    ASSERT_NE(sem, 0);
    pid_t child = StartHelper("sem_holder", {theirs});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitFor([&] { return SemExists(theirs); }, 20000));
    SemClose(sem);
    EXPECT_FALSE(SemExists(mine)); // the running child does not keep it alive
    kill(child, SIGKILL);
    ProcWait(child);
}

TEST(ProcessControl, SemaphoreNamesArePerUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to look from another user's account";
    const std::string name = UniqueName("per user");
    SemHandle sem = SemCreate(name);
    ASSERT_NE(sem, 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        if (SemExists(name)) _exit(1);
        SemHandle other = SemCreate(name);
        _exit(other != 0 ? 0 : 2);
    }
    int status = ProcWait(child);
    SemClose(sem);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
