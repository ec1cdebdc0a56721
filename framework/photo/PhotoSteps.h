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
// All work on plain buffers of ShowWidth x ShowHeight grey levels, rows from the top, and touch
// no framework state: the photo folder runs them on its background thread.
//
//   PhotoStretch(grey);
//   PhotoSmooth(grey);
//   const PhotoThumbnail thumb = PhotoThumbnailOf(grey);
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

// A grey map reduced to blocks of 40 x 40 pixels, averaged: 16 x 12 levels.
constexpr int32_t PhotoThumbWidth = 16;
constexpr int32_t PhotoThumbHeight = 12;
using PhotoThumbnail = std::array<uint8_t, PhotoThumbWidth * PhotoThumbHeight>;

// Runs the steps that change pixels as `steps` asks: with both, smooth, stretch, smooth again (the
// first pass keeps the stretch from making bands of noise, the second fills the gaps the stretch
// leaves between levels). Chosen on the MATE photos with bench/bench_flow.cpp: both steps bring
// the mean share of busy neighbours from 2.34 % to 2.26 % and the mean levels used from 199 to
// 251.
void PhotoRunSteps(const PhotoSteps& steps, std::vector<uint8_t>& grey);

// Spreads the levels between the darkest and the lightest, each ignoring the extreme 0.5 % of
// the pixels, linearly over 0..255, multiplying differences by PhotoMaxGain at most (then centred
// on the palette). A picture of one level is left as it is.
void PhotoStretch(std::vector<uint8_t>& grey);
constexpr double PhotoMaxGain = 2.0;

// A 3 x 3 binomial blur (weights 1 2 1), edges repeated.
void PhotoSmooth(std::vector<uint8_t>& grey);

PhotoThumbnail PhotoThumbnailOf(const std::vector<uint8_t>& grey);

// True when two thumbnails differ by at most PhotoDuplicateDistance levels on average.
bool PhotoNearDuplicate(const PhotoThumbnail& a, const PhotoThumbnail& b);
constexpr int32_t PhotoDuplicateDistance = 3;

// The share (0..1) of horizontally and vertically neighbouring pixel pairs whose levels differ
// by more than 16: the bands a moving palette makes of them.
double PhotoBusyShare(const std::vector<uint8_t>& grey);

// The number of distinct grey levels the picture uses (1..256).
int32_t PhotoLevelsUsed(const std::vector<uint8_t>& grey);
