// Text: the one idea of "blank" shared by every layer that reads lines, commands and values.
//
// A blank is any byte up to and including the space: tab, carriage return, line feed and the
// other control characters count, so a line read from a file with CR LF endings trims the same
// as one with LF endings.
//
//   TrimBlanks("  \"a b\" -x\r") == "\"a b\" -x"
#pragma once

#include <string>

inline bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// `text` without its leading and trailing blanks.
inline std::string TrimBlanks(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}
