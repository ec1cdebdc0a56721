// PalOpt: reduction of a picture to 8 bits with a palette chosen for that picture.
//
// Main entry: ImgReduce. ImgConvert and ImgTo8Bit (ImgBasic.h) reach it for every conversion to
// 8 bits except the grey mode.
//
//   ImgReduce(picture24, picture8, ReduceDiffusion);
//
// Method: every pixel is counted in a colour cell of 64 levels per channel (QreduceWork::cells);
// boxes of cells are split where the weighted variance is largest (channel weights red 900,
// green 3481, blue 121) until there are 256; each box gives one palette entry. The same cell
// table then maps colours to entries, and cells no pixel fell into are filled on demand with the
// nearest entry, so each cell is searched at most once per reduction.
//
// The steps (ReduceHistogram, ReduceBuildPalette, ReduceMap, ...) are public so that tests can
// look at the work area between them; ImgReduce is the only entry the rest of the system uses.
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>

// How pixels are mapped to the chosen palette.
enum QreduceMapping : int32_t {
    ReducePlain = 0,     // each pixel takes its colour cell's entry
    ReduceNoise = 1,     // noise dither
    ReduceDiffusion = 2, // error diffusion; adds its errors into a 24- or 32-bit source
};

constexpr int32_t ReduceLevels = 64;           // levels per channel (8 bits shr 2)
constexpr int32_t ReduceCells = 64 * 64 * 64;  // cell r + 64 g + 4096 b
constexpr int32_t ReduceWeightRed = 900;       // 30 squared
constexpr int32_t ReduceWeightGreen = 3481;    // 59 squared
constexpr int32_t ReduceWeightBlue = 121;      // 11 squared
constexpr int32_t ReduceSaturated = INT32_MAX; // a cell count that cannot grow
constexpr int32_t NoiseMatrixSize = 128;       // rows and columns

// One box of levels; all ranges inclusive. A range may run backwards (lo > hi): such a box
// is empty.
struct Qbox {
    int32_t rLo, rHi;
    int32_t gLo, gHi;
    int32_t bLo, bHi;
    int32_t rExtent, gExtent, bExtent; // hi - lo per channel
    int32_t spread;                    // extents squared, weighted and summed
    double rVar, gVar, bVar;           // weighted sums of squared deviations from the mean
    int32_t rSplit, gSplit, bSplit;    // level the box would be split at, per channel
};

// The work area of one reduction.
struct QreduceWork {
    // -1: no pixel fell into the cell. While counting: pixel count - 1 (so a fresh cell holds 0).
    // After the palette is built: the palette index of the cell, or -1.
    int32_t cells[ReduceCells];
    int32_t distinct;      // cells that are not -1
    Qpalette palette;      // the palette being built; every byte starts as 255
    int32_t levelMap[256]; // LevelMap: 0 for 0..3, i otherwise
    int32_t boxCount;
    Qbox boxes[256];
    int32_t target; // palette entries to fill, 2..256
};

// NoiseMatrix[y mod 128][x mod 128]: each of the 64 levels round(i x 255 / 63) exactly 256 times.
using QnoiseMatrix = uint8_t[NoiseMatrixSize][NoiseMatrixSize];
const QnoiseMatrix& NoiseMatrix();

// DiffuseTable for weight a (sixteenths): T(e) for e in -256..256, stored at index e + 256.
struct QdiffuseTable {
    int32_t values[513];
    int32_t operator()(int32_t error) const { return values[error + 256]; }
};
void DiffuseTable(int32_t weight, QdiffuseTable& table);

// Cell of a 24- or 32-bit pixel read as a little-endian number (blue in the low byte, then green,
// then red; a fourth byte is ignored).
inline int32_t ReduceCellOfPixel(uint32_t v) {
    return ((v >> 18) & 63) | ((v >> 4) & (63 << 6)) | ((v << 10) & (63 << 12));
}

// Every cell -1, distinct 0.
void ReduceClear(QreduceWork& work);
// Counts the pixels of an 8, 15, 16, 24 or 32-bit picture into the cells.
void ReduceHistogram(QreduceWork& work, const Qimage& source);
// Builds the palette (at most `target` entries, bounded to 2..256) and turns every counted cell
// into its palette index; the entry nearest to black ends at index 0.
void ReduceBuildPalette(QreduceWork& work, int32_t target);

// The first `target` palette entries ordered by green, for the nearest-entry search: an entry
// whose green term alone exceeds the best distance so far ends the search in that direction.
struct QnearestIndex {
    int32_t count;
    uint8_t red[256], green[256], blue[256]; // by rising green
    int16_t entry[256];                      // palette index of each position
    int16_t start[256];                      // first position whose green is >= the given green
};
void ReduceNearestIndex(const QreduceWork& work, QnearestIndex& index);
// Index of the entry nearest to (r, g, b) (8-bit channels) in the weighted distance; ties take
// the lowest index.
int32_t ReduceNearest(const QnearestIndex& index, int32_t r, int32_t g, int32_t b);
// Allocates `destination` (source's size, 8 bits), gives it the work palette and maps the pixels.
void ReduceMap(QreduceWork& work, Qimage& source, Qimage& destination, int32_t mapping);

// Allocates `destination` at the source's size with 8 bits and gives it pixels and a palette.
// The source has 8, 15, 16, 24 or 32 bits and is not the destination. A failed allocation of the
// work area throws GuardError; a failure inside one step goes to the trace and the next step runs.
void ImgReduce(Qimage& source, Qimage& destination, int32_t mapping);
