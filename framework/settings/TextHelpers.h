// TextHelpers: small text and number helpers. Texts are byte strings; comparisons are
// byte-exact. The path helpers (ProgramFolder, AddSlash, DirExists...) are platform/FilePaths,
// which this header brings along for the callers that know them from here.
#pragma once

#include "platform/FilePaths.h"

#include <cstdint>
#include <string>

// 1-based position of pattern in text, searching from `start` over `count` bytes; 0 if none.
int32_t PosFrom(const std::string& pattern, const std::string& text, int32_t start, int32_t count);
void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement);
// Linear mapping with +1 on both ranges, rounded to nearest, halves to even.
int32_t MapRange(int32_t value, int32_t inLow, int32_t inHigh, int32_t outLow, int32_t outHigh);
