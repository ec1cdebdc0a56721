#include "player/PlayerOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayerDelayOption, TakesTheDaemonsSpeedAndLeavesEverythingElseAlone) {
    struct Case {
        std::vector<std::string> args;
        bool found;
        int32_t delay; // 17 going in
    };
    const Case cases[] = {
        {{}, false, 17},
        {{"log"}, false, 17},
        {{"--root", "--delay", "5"}, true, 5},
        {{"-delay", "40", "-root"}, true, 40},
        {{"--root", "--window-id", "0x400D80", "--delay", "1"}, true, 1},
        // Outside the setting's range: clamped as the stored setting is.
        {{"--delay", "0"}, true, 1},
        {{"--delay", "-3"}, true, 1},
        {{"--delay", "41"}, true, 40},
        {{"--delay", "100000000000"}, true, 40},
        // Not a number, or no value: the setting stays in force.
        {{"--delay"}, false, 17},
        {{"--delay", ""}, false, 17},
        {{"--delay", "fast"}, false, 17},
        {{"--delay", "12ms"}, false, 17},
        {{"--delay", " 12"}, false, 17},
        {{"--delay=12"}, false, 17},
        {{"--Delay", "12"}, false, 17},
        // The value is consumed: "--delay" as a value is not read as an option again.
        {{"--delay", "--delay", "9"}, false, 17},
        {{"--delay", "3", "--delay", "8"}, true, 8},
        {{"--delay", "3", "--delay", "x"}, true, 3},
    };
    for (const Case& c : cases) {
        int32_t delay = 17;
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(PlayerDelayOption(c.args, delay), c.found) << shown;
        EXPECT_EQ(delay, c.delay) << shown;
    }
}

} // namespace
