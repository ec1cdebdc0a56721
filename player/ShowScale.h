// ShowScale: how the show's 640 x 480 index screen is presented on an output of any size.
//
// The index values of the show's pictures are smooth grey levels, so the index map itself is
// scaled with bilinear interpolation (never the colours it becomes): neighbouring values blend
// into in-between values that the moving palette colours like their neighbours. The picture
// keeps its aspect and sits centred in the output; the bars around it hold index 0, which the
// palette animator keeps black. Only the output rows that depend on changed source rows are
// ever recomputed, so a palette step costs no scaling at all.
//
//   Qscale scale;
//   ScaleSetup(scale, 640, 480, outputWidth, outputHeight);
//   ScaleFill(scale, index, 640, output, outputPitch);          // whole output, bars included
//   int32_t top, rows;
//   ScaleRowsFor(scale, changedTop, changedRows, top, rows);     // after the source changed
//   ScaleRows(scale, index, 640, output, outputPitch, top, rows);
#pragma once

#include <cstdint>
#include <vector>

struct Qscale {
    int32_t SourceWidth, SourceHeight; // pixels of the index screen
    int32_t OutWidth, OutHeight;       // pixels of the whole output
    int32_t Left, Top;                 // where the picture area starts in the output
    int32_t Width, Height;             // the picture area: aspect kept, at least 1 x 1
    // Per picture column and row: the left/upper source neighbour and the weight of the
    // right/lower one in 1/256 (0 means the neighbour itself, exactly).
    std::vector<int32_t> ColFrom;
    std::vector<uint16_t> ColWeight;
    std::vector<int32_t> RowFrom;
    std::vector<uint16_t> RowWeight;
    std::vector<uint8_t> Blend; // one source-wide row, blended vertically
};

// Fits the source into the output with its aspect kept and builds the tables.
void ScaleSetup(Qscale& scale, int32_t sourceWidth, int32_t sourceHeight, int32_t outWidth,
                int32_t outHeight);
// The output rows (a band of the picture area) that source rows top..top+rows-1 feed; rows
// is 0 when none.
void ScaleRowsFor(const Qscale& scale, int32_t sourceTop, int32_t sourceRows, int32_t& outTop,
                  int32_t& outRows);
// Recomputes output rows outTop..outTop+outRows-1 of the picture area from the source.
void ScaleRows(Qscale& scale, const uint8_t* source, int32_t sourcePitch, uint8_t* out,
               int32_t outPitch, int32_t outTop, int32_t outRows);
// The whole output: bars set to 0, the picture area scaled.
void ScaleFill(Qscale& scale, const uint8_t* source, int32_t sourcePitch, uint8_t* out,
               int32_t outPitch);
