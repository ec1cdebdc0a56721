// ShowScale: how a picture of another size than the screen's (a pack's 640 x 480 pictures) is
// fitted into the show's index screen.
//
// The index values of the show's pictures are smooth grey levels, so the index map itself is
// scaled with bilinear interpolation (never the colours it becomes): neighbouring values blend
// into in-between values that the moving palette colours like their neighbours. The picture
// keeps its aspect and sits centred on the screen; the bars around it hold index 0, which the
// palette animator keeps black. The sequencer asks for the screen rows its reveal uncovers,
// one at a time, so no full-size copy of a fitted picture is ever held.
//
//   Qscale scale;
//   ScaleSetup(scale, 640, 480, screenWidth, screenHeight);
//   ScaleLine(scale, picture, 640, y, row);                     // screen row y, bars included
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
// Output row `outRow` (0..OutHeight-1), bars included, into `out` (OutWidth bytes).
void ScaleLine(Qscale& scale, const uint8_t* source, int32_t sourcePitch, int32_t outRow,
               uint8_t* out);
