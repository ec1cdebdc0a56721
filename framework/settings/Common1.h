// Common1: typed accessors for the settings both programs share, all in the settings key
// "\Software\Vorlatic Effect\1.0" of HKEY_LOCAL_MACHINE. Each call makes and releases its
// own registry accessor; none keeps the key open between calls, and none reports failure:
// a missing or unreadable value gives the default.
//
//   int32_t delay = ReadFrameDelay(); // 1..40 milliseconds, 17 when unset
#pragma once

#include <cstdint>
#include <string>

extern const char* const SettingsKey;     // "\Software\Vorlatic Effect\1.0"
constexpr int32_t DefaultFrameDelay = 17; // milliseconds
constexpr int32_t MinFrameDelay = 1;
constexpr int32_t MaxFrameDelay = 40;

// "InstFolder", with a trailing "/" when non-empty. Never creates the key.
std::string ReadInstFolder();
// "FrameDelay" clamped to 1..40; 17 when absent, of another type, or the key cannot open.
int32_t ReadFrameDelay();
// Stores the delay as given (no clamp); a later ReadFrameDelay clamps it.
void WriteFrameDelay(int32_t delay);
// "FirstRun": true unless stored as the integer 0.
bool ReadFirstRun();
void WriteFirstRun(bool flag);
