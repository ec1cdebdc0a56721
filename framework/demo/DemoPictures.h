// DemoPictures: the built-in pictures, drawn from formulas at any size.
//
// Every picture is an index map made from a formula (plasma, fractal noise, interference
// rings, spirals, moire, escape-time fractals). Values change smoothly between neighbouring
// pixels, so the show's flowing palette turns them into moving bands of colour. The output is
// deterministic: the same bytes on every run and build, with no clock or system random source
// involved.
//
// The formulas are written for a 640 x 480 frame (DemoWidth x DemoHeight, the demo pack's
// size). A picture that holds the frame shows it magnified by the smaller of the two ratios of
// the sizes, and the field goes on past it along the longer side, so a picture of any shape is
// filled edge to edge, with bands as smooth as at 640 x 480 or smoother; its values run over
// the whole 0..255 range. A picture smaller than the frame shows the frame's middle at 1:1 with
// the frame's values (at an even size, the middle of the 640 x 480 picture cut out), so its
// bands are never steeper than the pack's.
//
//   std::vector<uint8_t> pixels(size_t(width) * height);
//   DemoDraw(index, width, height, pixels.data(), {std::thread::hardware_concurrency(), {}});
#pragma once

#include <cstdint>
#include <functional>

constexpr int32_t DemoWidth = 640;
constexpr int32_t DemoHeight = 480;

int DemoPictureCount();
// Short name of picture `index`, e.g. "plasma".
const char* DemoPictureName(int index);

// How a picture is drawn: on how many threads (rows are shared out among them), and what ends
// the drawing early, asked before each row (from any of the threads).
struct DemoDrawing {
    unsigned threads = 1;
    std::function<bool()> stopped;
};

// Fills width x height bytes, rows from the top, with picture `index`. False, with the pixels
// unfinished, when `drawing.stopped` said so (or the index or the size is out of range).
bool DemoDraw(int index, int32_t width, int32_t height, uint8_t* pixels,
              const DemoDrawing& drawing = {});
