// FancyText: the show's captions, a text in bold with a one-pixel outline whose glyphs are
// filled with a left-to-right gradient of palette indices, so their colours flow with the
// animated palette like the rest of the picture.
//
// Main state: FtSettings (font name, height and gradient range, one set for the program). The
// texts to choose from belong to the show (Qplayer::Captions, alive from CaptionsInit to
// CaptionsDone), and so does the generator that chooses.
//
//   FtSetFont("Tahoma"); FtSetHeight(12); FtSetRange(16, 224);   // at start-up
//   CaptionsInit(captions);                  // the playback's list: "Vorlatic Effect"
//   AddCaption(captions, random, picture);   // into a random corner of a 640 x 480 picture
//   CaptionsDone(captions);
//
// A caption picture, as FtMake makes it, is 8-bit: index 1 background, index 0 outline, the
// glyph pixels the gradient's indices.
#pragma once

#include "framework/image/ImgBasic.h"
#include "player/RandomPick.h"

#include <cstdint>
#include <string>
#include <vector>

struct QftSettings {
    std::string FontName; // face name
    int32_t FontHeight;   // cell height in pixels
    int32_t Low;          // lowest gradient index, 0..255
    int32_t High;         // highest gradient index, Low..255
};

extern QftSettings FtSettings;

// Palette indices of a caption picture.
constexpr int32_t FtOutlineIndex = 0;
constexpr int32_t FtBackIndex = 1;
constexpr int32_t FtGlyphIndex = 2;
// Distance of a caption from the picture's edges, in pixels.
constexpr int32_t FtMargin = 16;

void FtSetFont(const std::string& name);
void FtSetHeight(int32_t height);
// Low is clamped to 0..255, then High to Low..255.
void FtSetRange(int32_t low, int32_t high);
// Renders `text` into `image` as a caption picture (see above); it is 2 pixels wider and
// higher than the text. A text that cannot be drawn leaves `image` as it was.
void FtMake(Qimage& image, const std::string& text);
// Pixels of `index` in column x of an 8-bit picture W wide become
// Low + (High - Low + 1) * x / W; other pixels are kept.
void FtGradient(Qimage& image, int32_t index);

void CaptionsInit(std::vector<std::string>& captions);
void CaptionsDone(std::vector<std::string>& captions);
// Pastes a caption, chosen at random, into a random corner of `picture`, leaving out its
// background. A caption too big for the picture is cut at the picture's edges.
void AddCaption(const std::vector<std::string>& captions, Qrandom& random, Qimage& picture);
