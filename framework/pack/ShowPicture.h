// ShowPicture: the one picture format the show works in, 640 x 480 pixels of 8-bit index.
//
// The player's pack cache, its sequencer and screen, and the pack tools all use these
// figures; a pack may hold pictures of any size and depth, and ImgToShow brings each to this
// format the same way wherever it happens (nearest-neighbour resize, then grey conversion).
//
//   ImgToShow(picture);   // picture is now ShowWidth x ShowHeight x ShowBits, grey ramp palette
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>

constexpr int32_t ShowWidth = 640;  // pixels
constexpr int32_t ShowHeight = 480; // rows
constexpr int32_t ShowBits = 8;     // bits per pixel: an index into the animated palette

// Resizes `picture` to the show's size and converts it to 8-bit grey, each step only when
// needed, in place. A failing step throws GuardError (Errors.h) and leaves the picture as that step
// found it.
void ImgToShow(Qimage& picture);
