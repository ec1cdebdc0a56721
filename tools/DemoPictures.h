// DemoPictures: the generated pictures of the built-in demo pack.
//
// Every picture is a 640 x 480 index map made from a formula (plasma, fractal noise,
// interference rings, spirals, moire, escape-time fractals). Values run over the whole
// 0..255 range and change smoothly between neighbouring pixels, so the show's flowing palette
// turns them into moving bands of colour. The output is deterministic: the same bytes on every
// run and build, with no clock or system random source involved.
//
//   std::vector<uint8_t> pixels(DemoWidth * DemoHeight);
//   for (int i = 0; i < DemoPictureCount(); ++i) DemoRender(i, pixels.data());
#pragma once

#include "framework/pack/ShowPicture.h"

#include <cstdint>
#include <string>

// The demo pictures are drawn at the show's own size, so the player never resizes them.
constexpr int DemoWidth = ShowWidth;
constexpr int DemoHeight = ShowHeight;

int DemoPictureCount();
// Short name of picture `index`, e.g. "plasma".
const char* DemoPictureName(int index);
// Fills DemoWidth x DemoHeight bytes, rows from the top.
void DemoRender(int index, uint8_t* pixels);
