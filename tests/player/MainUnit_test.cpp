#include "player/MainUnit.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(SplitCommand, QuotedAndPlainPrograms) {
    struct Case {
        std::string command, program, arguments;
    };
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
        std::string program = "?", arguments = "?";
        SplitCommand(c.command, program, arguments);
        EXPECT_EQ(program, c.program) << c.command;
        EXPECT_EQ(arguments, c.arguments) << c.command;
    }
}

TEST(DayNumber, CountsDaysFromTheEndOf1899InLocalTime) {
    struct Case {
        int year, month, day;
        int32_t number;
    };
    const Case cases[] = {
        {1899, 12, 31, 1}, {1900, 3, 1, 61}, {2000, 1, 1, 36526}, {2026, 12, 15, 46371}};
    for (const Case& c : cases) {
        tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_isdst = -1;
        EXPECT_EQ(DayNumber(int64_t(mktime(&local))), c.number) << c.year << "-" << c.month;
        local.tm_hour = 0;
        local.tm_min = 1;
        EXPECT_EQ(DayNumber(int64_t(mktime(&local))), c.number) << c.year << "-" << c.month;
    }
}

} // namespace
