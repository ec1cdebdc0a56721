/*
 * Runs TrimBlanks over a table of texts and compares each result with the expected one.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimBlanks, DropsBlanksAndControlCharactersAtBothEndsOnly) {
    struct Case {
        std::string text, trimmed;
    };
    // The escape \x01 ends at the x, which is no hex digit, so that text has three characters.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"value", "value"},
        {"  key = a b \r", "key = a b"},
        {std::string("\x01x\x1f", 3), "x"},
        {"\"a b\" -x\r\n", "\"a b\" -x"},
        {"caf\xc3\xa9 ", "caf\xc3\xa9"}, // bytes above 127 are text, not blanks
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << c.text;
}

} // namespace
