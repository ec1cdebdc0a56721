// PhotoSteps: steps on a show picture's grey map that make photographs flow under the moving
// palette, and the two measures that chose their strength.
//
// Under a cycling palette every grey level is a colour that moves, so a picture's structure is
// what the eye follows. Two kinds of photo show badly: a low-contrast one uses a few levels and
// shows as one or two flat washes, and a fine texture (rain drops, wood grain) turns into bands
// that change every frame. PhotoStretch spreads the levels over the whole palette, PhotoSmooth
// calms the texture (and fills the gaps a stretch leaves between levels), and the thumbnails let
// the same wallpaper kept at several sizes count as one picture.
//
// All work on plain buffers of width x height grey levels (a photo at its output's size, or a
// pack's 640 x 480 picture), rows from the top, and touch no framework state: the photo folder
// runs them on its background thread.
//
//   PhotoStretch(grey);
//   PhotoSmooth(grey, width, height);
//   const PhotoThumbnail thumb = PhotoThumbnailOf(grey, width, height);
//   if (PhotoNearDuplicate(thumb, other)) skip();
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Which steps run; all off is the plain picture, byte for byte as a pack holds it.
struct PhotoSteps {
    bool stretch = false; // contrast: the levels spread over 0..255
    bool smooth = false;  // fine textures calmed
    bool dedupe = false;  // near-identical pictures shown once
    static PhotoSteps All() { return {true, true, true}; }
    bool Any() const { return stretch || smooth || dedupe; }
};

// A grey map reduced to 16 x 12 blocks, each the average of its pixels: the same picture at
// any size has about the same thumbnail.
constexpr int32_t PhotoThumbWidth = 16;
constexpr int32_t PhotoThumbHeight = 12;
using PhotoThumbnail = std::array<uint8_t, PhotoThumbWidth * PhotoThumbHeight>;

// Runs the steps that change pixels as `steps` asks. The smoothing the stretch needs depends on
// the picture's size: a photo made much smaller (a small screen, a pack's 640 x 480 picture)
// keeps more texture per pixel than one shown near its own size. So a picture of at least
// PhotoSharpPixels is only stretched, one of at least PhotoSoftPixels is stretched and then
// smoothed once, and a smaller one is smoothed, stretched and smoothed again (the first pass
// keeps the stretch from making bands of noise, the second fills the gaps the stretch leaves
// between levels); smoothing alone is one pass. Chosen on the MATE photos with
// bench/bench_flow.cpp, against the old show's 2.32 % of busy neighbours (640 x 480, every photo
// smoothed twice): 1.42 % at 1920 x 1080 with no smoothing, so that stripes 3 pixels wide keep
// all their contrast; 1.58 % at 1280 x 720 and 1.70 % at 1024 x 768 with one pass; 2.16 % at
// 640 x 480 with two.
void PhotoRunSteps(const PhotoSteps& steps, std::vector<uint8_t>& grey, int32_t width,
                   int32_t height);
constexpr int64_t PhotoSharpPixels = 1'500'000; // 1600 x 900 and larger need no smoothing
constexpr int64_t PhotoSoftPixels = 500'000;    // below, 800 x 600 and smaller: two passes

// Spreads the levels between the darkest and the lightest, each ignoring the extreme 0.5 % of
// the pixels, linearly over 0..255, multiplying differences by PhotoMaxGain at most (then centred
// on the palette). A picture of one level is left as it is.
void PhotoStretch(std::vector<uint8_t>& grey);
constexpr double PhotoMaxGain = 2.0;

// A 3 x 3 binomial blur (weights 1 2 1), edges repeated.
void PhotoSmooth(std::vector<uint8_t>& grey, int32_t width, int32_t height);

PhotoThumbnail PhotoThumbnailOf(const std::vector<uint8_t>& grey, int32_t width, int32_t height);

// True when two thumbnails differ by at most PhotoDuplicateDistance levels on average.
bool PhotoNearDuplicate(const PhotoThumbnail& a, const PhotoThumbnail& b);
constexpr int32_t PhotoDuplicateDistance = 3;

// The share (0..1) of horizontally and vertically neighbouring pixel pairs whose levels differ
// by more than 16: the bands a moving palette makes of them.
double PhotoBusyShare(const std::vector<uint8_t>& grey, int32_t width, int32_t height);

// The number of distinct grey levels the picture uses (1..256).
int32_t PhotoLevelsUsed(const std::vector<uint8_t>& grey);
