// SharedSettings: typed accessors for the settings both programs share, all in the settings key
// "\Software\Vorlatic Effect\1.0" of HKEY_LOCAL_MACHINE. Each call makes and releases its
// own registry accessor (RegScopedKey); none keeps the key open between calls. A missing or
// unreadable value gives the default; a write that cannot be made returns false.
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
// Stores the delay as given (no clamp); a later ReadFrameDelay clamps it. False, with the
// reason in `*why` when given, when it could not be stored.
bool WriteFrameDelay(int32_t delay, std::string* why = nullptr);
// "FirstRun": true unless stored as the integer 0.
bool ReadFirstRun();
bool WriteFirstRun(bool flag);
// "ImageFolder": the folder of pictures chosen in the dialog, as stored; empty when unset,
// cleared or unreadable. Never creates the key.
std::string ReadImageFolder();
// Stores the folder as given; the empty text clears the choice.
bool WriteImageFolder(const std::string& folder, std::string* why = nullptr);

// The settings an image hack offers: how long a picture stays, how a photo fills the screen,
// captions and the turns of pack pictures. Stored as "HoldSeconds" (DWORD), "FitWholePhoto"
// (DWORD 0 or 1), "Captions" (DWORD, a CaptionChoice) and "PackFlips" (DWORD 0 or 1). The
// defaults are the show as it has always been for a pack.
constexpr int32_t DefaultHoldSeconds = 35; // seconds: holds drawn between 30 and 40
constexpr int32_t MinHoldSeconds = 5;
constexpr int32_t MaxHoldSeconds = 600;
// Each picture's hold is drawn between HoldSeconds times (1 - HoldSpread) and (1 + HoldSpread).
constexpr double HoldSpread = 1.0 / 7;

// Which pictures get the product's caption now and then: none, a pack's (whose pictures the
// caption suits; a photo keeps its own look), or every picture, photos too.
enum class CaptionChoice : int32_t { Off = 0, PackPictures = 1, EveryPicture = 2 };

struct QshowChoices {
    int32_t HoldSeconds = DefaultHoldSeconds;
    bool FitWholePhoto = false; // a photo shown whole with bars, instead of filling the screen
    CaptionChoice Captions = CaptionChoice::PackPictures;
    bool PackFlips = true; // a pack's pictures are mirrored and turned upside down at random
};

// Each value as stored; a missing one, one of another type or out of its range (a hold is
// clamped to MinHoldSeconds..MaxHoldSeconds) gives its default. Never creates the key.
QshowChoices ReadShowChoices();
// Stores all four; false, with the reason in `*why` when given, when they could not be stored.
bool WriteShowChoices(const QshowChoices& choices, std::string* why = nullptr);

// The error box text when the data folder `folder` (as ReadInstFolder gave it) does not
// exist: "Data folder does not exist!", CR LF and the quoted folder; but when the settings
// themselves could not be read (damaged, unreadable, not a file), "Settings could not be
// read!", CR LF and what is wrong with which file, since the folder was then never known.
std::string DataFolderMessage(const std::string& folder);
