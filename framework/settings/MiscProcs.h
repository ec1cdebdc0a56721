// MiscProcs: small path, text and number helpers. Texts are byte strings; comparisons are
// byte-exact. The folder separator is "/".
#pragma once

#include <cstdint>
#include <string>

// Full path of the running program file (from /proc/self/exe).
std::string ProgramPath();
// Folder of the running program file, ending in "/".
std::string ProgramFolder();
std::string AddSlash(const std::string& text);
std::string StripSlashes(const std::string& text);
bool DirExists(const std::string& path);
// 1-based position of pattern in text, searching from `start` over `count` bytes; 0 if none.
int32_t PosFrom(const std::string& pattern, const std::string& text, int32_t start, int32_t count);
void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement);
int32_t RoundUpTo(int32_t value, int32_t multiple);
inline int32_t IfInt(bool flag, int32_t first, int32_t second) {
    return flag ? first : second;
}
// Linear mapping with +1 on both ranges, rounded to nearest, halves to even.
int32_t MapRange(int32_t value, int32_t inLow, int32_t inHigh, int32_t outLow, int32_t outHigh);
