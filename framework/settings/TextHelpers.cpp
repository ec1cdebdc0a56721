/*
 * Searches and replaces text by positions that count from 1, and maps integers between ranges.
 * Replacing relies on the search returning 0 for no match.
 */
#include "framework/settings/TextHelpers.h"

#include <climits>
#include <cmath>

int32_t PosFrom(const std::string& pattern, const std::string& text, int32_t start, int32_t count) {
    const auto length = static_cast<int64_t>(text.size());
    const auto patternLength = static_cast<int64_t>(pattern.size());
    int64_t span = count;
    if (count == INT32_MAX || static_cast<int64_t>(start) + count - 1 > length)
        span = length - start + 1;
    if (pattern.empty() || span <= 0 || start < 1 || start > length - patternLength + 1) return 0;
    // The match must lie wholly inside the window: for a pattern of 2, start 3 and span 3, the
    // last position tried is 4.
    const int64_t last = static_cast<int64_t>(start) + span - patternLength;
    for (int64_t position = start; position <= last; ++position)
        if (text.compare(static_cast<size_t>(position - 1), pattern.size(), pattern) == 0)
            return static_cast<int32_t>(position);
    return 0;
}

void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement) {
    int32_t position = 1;
    while ((position = PosFrom(pattern, text, position, INT32_MAX)) > 0) {
        text.replace(static_cast<size_t>(position - 1), pattern.size(), replacement);
        // Skipping the inserted text keeps "a" to "aa" from looping forever.
        position += static_cast<int32_t>(replacement.size());
    }
}

int32_t MapRange(int32_t value, int32_t inLow, int32_t inHigh, int32_t outLow, int32_t outHigh) {
    // Both ranges include their ends, hence the + 1: 5 from 0..9 to 0..99 gives 5 / 10 * 100 = 50.
    const long double scaled = static_cast<long double>(value - inLow) /
                               (static_cast<long double>(inHigh) - inLow + 1) *
                               (static_cast<long double>(outHigh) - outLow + 1);
    return outLow + static_cast<int32_t>(std::nearbyintl(scaled));
}
