/*
 * Checks the way from a desktop entry's text to a runnable command: the Exec value is read, its
 * field codes become a quoted "%1", and the command, once filled in, splits back into arguments.
 */
#include "platform/DesktopEntry.h"

#include "platform/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopEntry, ReadsExecOfTheMainGroup) {
    std::string exec;
    // The localised Exec[de] and the later group's Exec must not win; blanks around the key are
    // dropped and the escape \s becomes a blank.
    EXPECT_TRUE(DesktopReadExec("[Desktop Entry]\nName=Web\nExec[de]=nein\n Exec = firefox\\s"
                                "-P %u\n[Desktop Action new]\nExec=firefox --new %u\n",
                                exec));
    EXPECT_EQ(exec, "firefox -P %u");
    EXPECT_FALSE(DesktopReadExec("[Desktop Action x]\nExec=a\n", exec));
    EXPECT_FALSE(DesktopReadExec("[Desktop Entry]\nExec=\n", exec));
}

TEST(DesktopEntry, ExecBecomesCommandLine) {
    struct Case {
        const char* exec;
        const char* command;
    };
    // An argument holding a code is quoted whole, so --url=%u gives "--url=%1"; %i, %c and %k
    // vanish, and %% leaves one percent sign.
    const Case cases[] = {
        {"firefox %u", "firefox \"%1\""},
        {"/usr/bin/chromium --new-window %U", "/usr/bin/chromium --new-window \"%1\""},
        {"\"/opt/My Browser/run\" %f", "\"/opt/My Browser/run\" \"%1\""},
        {"browser %i %c %k --x %F", "browser --x \"%1\""},
        {"browser --url=%u", "browser \"--url=%1\""},
        {"browser 100%%", "browser 100% \"%1\""},
        {"browser", "browser \"%1\""}, // no code: the address goes last
        {"browser \"a \\\"b\\\" \\$c \\\\d\" %u", "browser \"a \\\"b\\\" $c \\d\" \"%1\""},
    };
    for (const Case& c : cases) {
        std::string command;
        ASSERT_TRUE(DesktopExecToCommand(c.exec, command)) << c.exec;
        EXPECT_EQ(command, c.command) << c.exec;
    }
    // Refused: no program name, an unclosed quote, an unknown escape within quotes, and a code
    // standing where the program should.
    for (const char* bad : {"", "  ", "browser \"open", "browser \"bad \\q\"", "%u"}) {
        std::string command;
        EXPECT_FALSE(DesktopExecToCommand(bad, command)) << bad;
    }
}

// The command keeps each argument whole once an address with blanks stands in for "%1".
TEST(DesktopEntry, CommandSplitsBackIntoTheArguments) {
    std::string command;
    ASSERT_TRUE(DesktopExecToCommand("\"/opt/My Browser/run\" \"--profile=a b\" %u", command));
    std::string filled = command;
    // Replaces just the two characters of %1, so the quotes around them stay and hold the blank.
    filled.replace(filled.find("%1"), 2, "http://x/a b");
    EXPECT_EQ(ProcSplitCommandLine(filled),
              (std::vector<std::string>{"/opt/My Browser/run", "--profile=a b", "http://x/a b"}));
}

} // namespace
