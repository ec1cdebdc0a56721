#include "framework/settings/TextHelpers.h"

#include <climits>
#include <gtest/gtest.h>

TEST(TextHelpers, PosFrom) {
    struct Case {
        const char* pattern;
        const char* text;
        int32_t start, count, expected;
    };
    const Case cases[] = {
        {"abc", "abc", 1, INT32_MAX, 1}, // fills the whole text
        {"c", "abc", 1, INT32_MAX, 3},   // ends at the last character
        {"b", "abcb", 3, INT32_MAX, 4},  // search starts at `start`
        {"b", "abcb", 1, 1, 0},          // candidates limited by count
        {"ab", "xxab", 1, 3, 0},         // the pattern must fit inside the counted span
        {"ab", "xxab", 1, 4, 3},
        {"ab", "xxab", 2, 100, 3},          // count beyond the end is cut to the text
        {"", "abc", 1, INT32_MAX, 0},       // empty pattern
        {"a", "abc", 1, 0, 0},              // no room
        {"abcd", "abc", 1, INT32_MAX, 0},   // longer than the text
        {"c", "abc", 4, INT32_MAX, 0},      // start beyond the last fitting position
        {"%1", "x %1 %1", 4, INT32_MAX, 6}, // second occurrence
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosFrom(c.pattern, c.text, c.start, c.count), c.expected)
            << c.pattern << " in " << c.text << " from " << c.start << " count " << c.count;
}

TEST(TextHelpers, ReplaceAll) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"%1", "%1", "http://x/", "http://x/"},
        {"app \"%1\" -x %1", "%1", "f", "app \"f\" -x f"},
        {"aaa", "a", "aa", "aaaaaa"}, // the replacement is never searched again
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"abab", "ab", "", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ReplaceAll(text, c.pattern, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(TextHelpers, MapRange) {
    struct Case {
        int32_t value, inLow, inHigh, outLow, outHigh, expected;
    };
    const Case cases[] = {
        {50, 1, 50, 1, 100, 99}, // the + 1 on both ranges keeps the top below 100
        {1, 1, 50, 1, 100, 1},   {17, 1, 40, 50, 1, 31}, // a reversed output range
        {1, 1, 40, 50, 1, 50},   {40, 1, 40, 50, 1, 3},
        {3, 1, 4, 0, 3, 2}, // 2 / 4 * 4 = 2 exactly
        {2, 1, 4, 0, 1, 0}, // 0.5 rounds to even: 0
        {4, 1, 4, 0, 1, 2}, // 1.5 rounds to even: 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapRange(c.value, c.inLow, c.inHigh, c.outLow, c.outHigh), c.expected)
            << c.value << " in " << c.inLow << ".." << c.inHigh << " to " << c.outLow << ".."
            << c.outHigh;
}
