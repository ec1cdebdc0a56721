/*
 * Runs SplitCommand over a table of command lines and compares the program and arguments it writes
 * to its two output strings.
 */
#include "player/MainLaunch.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitCommand, QuotedAndPlainPrograms) {
    struct Case {
        std::string command, program, arguments;
    };
    // An unquoted program ends at the first space, so "/usr/bin/web browser" splits; spaces around
    // the arguments go, those inside stay.
    const Case cases[] = {
        {"", "", ""},
        {"browser", "browser", ""},
        {"browser %1", "browser", "%1"},
        {"/usr/bin/web browser  --new \"%1\"  ", "/usr/bin/web", "browser  --new \"%1\""},
        {"\"/opt/My Browser/run\" -url \"%1\" ", "/opt/My Browser/run", "-url \"%1\""},
        {"\"/opt/unterminated path", "/opt/unterminated path", ""},
        {"\"\" x", "", "x"},
        {" leading", "", "leading"},
    };
    for (const Case& c : cases) {
        // The "?" shows up if an output is left unwritten where an empty string is expected.
        std::string program = "?", arguments = "?";
        SplitCommand(c.command, program, arguments);
        EXPECT_EQ(program, c.program) << c.command;
        EXPECT_EQ(arguments, c.arguments) << c.command;
    }
}

} // namespace
