// PalAnim: the palette animator, where all the colour of the show comes from.
//
// Entries 1..255 of a 256-entry working palette form a ramp that moves one place every frame
// while one new colour enters at one end; that colour drifts from one target colour to the
// next, so bands of colour flow through the pixel values of the picture on screen. Entry 0
// stays black. Durations are drawn in seconds and turned into frames with the frame delay in
// force (RandomFrames). At the end of the show the palette fades to black in 20 steps.
//
//   PalInit(show);                 // once before the show
//   each frame: PalStep(show);     // after the sequencer step; uploads the palette
//   (a frame of several ticks: PalAdvance after each sequencer step, then one PalShow)
//   PalFadeOut(show);              // once after the show loop
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>

struct QpalAnim {
    bool Active;  // runs only when true; set by PalInit
    int32_t Step; // frame within the current colour transition
    bool Upward;  // true: colours enter at entry 1 and move towards 255
    int32_t FromRed, FromGreen, FromBlue;
    int32_t ToRed, ToGreen, ToBlue;
    int32_t Length;    // frames per transition
    int32_t Countdown; // frames left until the transition timing is drawn again
    Qpalette Colours;  // the working palette: blue, green, red per entry
};

struct Qplayer;

void PalInit(Qplayer& show);
// One frame's palette step: PalAdvance, then PalShow.
void PalStep(Qplayer& show);
// The ramp moves one place (one tick of the show); nothing is uploaded.
void PalAdvance(Qplayer& show);
// Uploads the working palette (while the animator runs).
void PalShow(Qplayer& show);
void PalFadeOut(Qplayer& show);
void PalRetarget(Qplayer& show);
void PalRetime(Qplayer& show);
void PalBlend(Qplayer& show);
// from + (to - from) * t / 1000, truncating towards zero, clamped to 0..255.
int32_t BlendChannel(int32_t from, int32_t to, int32_t t);
// Moves the entries from a onwards to b onwards, last - max(a, b) + 1 entries, as one
// overlapping move.
void PalShift(Qpalette& colours, int32_t a, int32_t b, int32_t last);
// Entries a..b become black when 0 <= a <= b <= 255.
void PalZero(Qpalette& colours, int32_t a, int32_t b);
// Entry i of a palette as three bytes: blue, green, red.
uint8_t* PalEntry(Qpalette& colours, int32_t i);
