/*
 * Checks that DayNumber gives one number to a whole local calendar day, at 23:59 and at 00:01.
 */
#include "player/MainUnit.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(DayNumber, CountsDaysFromTheEndOf1899InLocalTime) {
    struct Case {
        int year, month, day;
        int32_t number;
    };
    // 1899-12-31 is day 1, so 1900-01-01 is 2, February 1 is 33 and, with 28 days in February
    // 1900, March 1 is 61.
    const Case cases[] = {
        {1899, 12, 31, 1}, {1900, 3, 1, 61}, {2000, 1, 1, 36526}, {2026, 12, 15, 46371}};
    for (const Case& c : cases) {
        tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = 23;
        local.tm_min = 59;
        // -1 lets mktime work out whether daylight saving time holds on that date.
        local.tm_isdst = -1;
        EXPECT_EQ(DayNumber(int64_t(mktime(&local))), c.number) << c.year << "-" << c.month;
        local.tm_hour = 0;
        local.tm_min = 1;
        EXPECT_EQ(DayNumber(int64_t(mktime(&local))), c.number) << c.year << "-" << c.month;
    }
}

} // namespace
