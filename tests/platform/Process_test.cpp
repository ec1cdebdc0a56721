/*
 * Checks how command lines are split and quoted, then starts real child processes to see what they
 * inherit and how failures come back. Splitting is tested first against fixed results, and quoting
 * is then tested by splitting its output again. The child tests use the print_argv helper, which
 * records its folder, signal state and arguments in the file named by VORLA_ARGV_OUT.
 */
#include "platform/Process.h"

#include "tests/support/Children.h"
#include "tests/support/SettingsDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

using Args = std::vector<std::string>;

TEST(Process, SplitCommandLine) {
    struct Case {
        const char* line;
        Args expected;
    };
    // After the program name, backslashes are special only before a quote: \\" gives one backslash
    // and opens a quoted part, \" gives a plain quote, and a\\b stays as it is. Inside quotes, a
    // doubled quote stands for one. Shell characters have no meaning.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog", {"prog"}},
        {"  prog  a   b ", {"prog", "a", "b"}},
        {"\"/opt/my app/run\" x", {"/opt/my app/run", "x"}},
        {"\"/opt/My Browser/run\" -url \"%1\" ", {"/opt/My Browser/run", "-url", "%1"}},
        {"\"/opt/unterminated path", {"/opt/unterminated path"}},
        {"\"\" x", {"", "x"}},
        {"C:\\dir\\prog.exe a", {"C:\\dir\\prog.exe", "a"}}, // backslashes literal in argv[0]
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \\\"a", {"p", "\"a"}},
        {"p \\\\\"a b\"", {"p", "\\a b"}},
        {"p a\\\\b", {"p", "a\\\\b"}},
        {"p \"\"", {"p", ""}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p ; $(id) `id` |x", {"p", ";", "$(id)", "`id`", "|x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcSplitCommandLine(c.line), c.expected) << c.line;
}

TEST(Process, QuoteArgRoundTrips) {
    // Covers the arguments that quoting can spoil: an empty one, which would vanish without
    // quotes, and ones ending in a backslash, which could escape a closing quote.
    const Args args = {"plain", "", "a b", "\"", "a\\", "a\\\\\"b\\", "tab\there", "$(x) `y` ;"};
    std::string line = "prog";
    for (const std::string& a : args)
        line += " " + ProcQuoteArg(a);
    Args expected = {"prog"};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(ProcSplitCommandLine(line), expected) << line;
}

TEST(Process, ChildStartsWithDefaultSignalsInItsFolder) {
    using Starter = bool (*)(const Args&, const std::string&, pid_t&);
    const struct {
        const char* name;
        Starter start;
    } starters[] = {{"ProcStart", ProcStart}, {"ProcStartTied", ProcStartTied}};
    for (const auto& starter : starters) {
        SettingsDir dir;
        const std::string out = dir.File("argv");
        setenv("VORLA_ARGV_OUT", out.c_str(), 1);
        // A blocked mask and an ignored signal both survive fork and exec, so the parent sets up
        // one of each to give the starter something to undo.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        sigaddset(&block, SIGTERM);
        sigprocmask(SIG_BLOCK, &block, &old);
        struct sigaction ignore {
        }, oldInt{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, &oldInt);

        pid_t pid = -1;
        bool started = starter.start({HelperPath("print_argv"), "x"}, dir.Path(), pid);

        // Restored before the assertion, so that a failed start cannot leave later tests with
        // signals blocked or ignored.
        sigaction(SIGINT, &oldInt, nullptr);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        ASSERT_TRUE(started) << starter.name;
        int status = ProcWait(pid);
        unsetenv("VORLA_ARGV_OUT");
        ASSERT_TRUE(WIFEXITED(status)) << starter.name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << starter.name;
        // The record is a list of NUL-ended fields, hence the explicit '\0' characters.
        EXPECT_EQ(dir.Get("argv"), std::string("cwd=" + dir.Path() + '\0' + "blocked=0" + '\0' +
                                               "ignored=0" + '\0' + "arg=x" + '\0'))
            << starter.name;
    }
}

TEST(Process, StartFailuresAreReported) {
    pid_t pid;
    EXPECT_FALSE(ProcStart({}, "", pid));
    EXPECT_FALSE(ProcStart({"/nonexistent/program"}, "", pid));
    EXPECT_FALSE(ProcStart({"vorla-no-such-program-anywhere"}, "", pid));
    EXPECT_FALSE(ProcStart({HelperPath("print_argv")}, "/nonexistent/folder", pid));
    EXPECT_FALSE(ProcStartDetached({"/nonexistent/program"}, ""));
    EXPECT_FALSE(ProcStartTied({}, "", pid));
    EXPECT_FALSE(ProcStartTied({"/nonexistent/program"}, "", pid));
    EXPECT_FALSE(ProcStartTied({"print_argv"}, "", pid)); // a name alone is not searched for
    EXPECT_FALSE(ProcStartTied({HelperPath("print_argv")}, "/nonexistent/folder", pid));
    // A successful exec would replace the test program, so only a failing one can be checked here;
    // it returns the error number.
    EXPECT_EQ(ProcExec({"/nonexistent/program"}), ENOENT);
}

} // namespace
