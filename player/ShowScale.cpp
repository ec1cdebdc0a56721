/*
 * Fits a picture of index values into an output of another size, one output row at a time.
 * ScaleSetup computes the centred picture area and, through BuildAxis, a table of source positions
 * and blend weights for each axis; ScaleLine then only looks values up and mixes them. The tables
 * hold for the sizes given to ScaleSetup, so a new source or output size needs a new setup.
 * ScaleLine uses the scale's Blend row as scratch space, so two calls must not share one Qscale at
 * the same time.
 */
#include "player/ShowScale.h"

#include <algorithm>
#include <cstring>

namespace {

// Sample positions of `out` evenly spread cells over `in` source cells, centres aligned:
// output cell i samples the source at (i + 0.5) * in / out - 0.5, clamped to the edges.
// Fixed point with 8 fraction bits, computed in 64 bits so no size can overflow.
void BuildAxis(int32_t in, int32_t out, std::vector<int32_t>& from, std::vector<uint16_t>& weight) {
    from.assign(size_t(out), 0);
    weight.assign(size_t(out), 0);
    for (int32_t i = 0; i < out; ++i) {
        // With in = 640 and out = 1920, cell 0 gives 42 - 128 = -86, clamped to 0; cell 2 gives
        // 213 - 128 = 85, so source cell 0 with 85/256 of cell 1.
        int64_t position = ((2 * int64_t(i) + 1) * in * 256) / (2 * int64_t(out)) - 128;
        // The upper clamp gives the last source cell weight 0, which keeps ScaleLine from reading
        // a neighbour past the edge.
        position = std::clamp<int64_t>(position, 0, int64_t(in - 1) * 256);
        from[size_t(i)] = int32_t(position >> 8);
        weight[size_t(i)] = uint16_t(position & 255);
    }
}

inline uint8_t Mix(uint8_t a, uint8_t b, uint32_t weight) {
    return uint8_t((uint32_t(a) * (256 - weight) + uint32_t(b) * weight + 128) >> 8);
}

} // namespace

void ScaleSetup(Qscale& scale, int32_t sourceWidth, int32_t sourceHeight, int32_t outWidth,
                int32_t outHeight) {
    scale.SourceWidth = sourceWidth;
    scale.SourceHeight = sourceHeight;
    scale.OutWidth = outWidth;
    scale.OutHeight = outHeight;
    // The larger of the two fits that stays inside the output, rounded to whole pixels.
    int64_t width = outWidth;
    // Source sizes must be at least 1, as both fits divide by them. 640 x 480 into 1920 x 1080
    // gives height 1440, too tall, so height becomes 1080, width 1440 and Left 240.
    int64_t height = (int64_t(outWidth) * sourceHeight + sourceWidth / 2) / sourceWidth;
    if (height > outHeight) {
        height = outHeight;
        width = (int64_t(outHeight) * sourceWidth + sourceHeight / 2) / sourceHeight;
    }
    scale.Width = std::max<int32_t>(int32_t(width), 1);
    scale.Height = std::max<int32_t>(int32_t(height), 1);
    scale.Left = (outWidth - scale.Width) / 2;
    scale.Top = (outHeight - scale.Height) / 2;
    BuildAxis(sourceWidth, scale.Width, scale.ColFrom, scale.ColWeight);
    BuildAxis(sourceHeight, scale.Height, scale.RowFrom, scale.RowWeight);
    scale.Blend.assign(size_t(sourceWidth), 0);
}

void ScaleLine(Qscale& scale, const uint8_t* source, int32_t sourcePitch, int32_t outRow,
               uint8_t* out) {
    const int32_t r = outRow - scale.Top;
    if (r < 0 || r >= scale.Height) {
        std::memset(out, 0, size_t(scale.OutWidth));
        return;
    }
    const int32_t width = scale.Width;
    std::memset(out, 0, size_t(scale.Left));
    std::memset(out + scale.Left + width, 0, size_t(scale.OutWidth - scale.Left - width));
    const int32_t y = scale.RowFrom[size_t(r)];
    const uint32_t wy = scale.RowWeight[size_t(r)];
    const uint8_t* row = source + size_t(y) * size_t(sourcePitch);
    // Weight 0 skips the lower row, which does not exist below the last source row.
    if (wy != 0) {
        const uint8_t* lower = row + sourcePitch;
        uint8_t* blend = scale.Blend.data();
        for (int32_t x = 0; x < scale.SourceWidth; ++x)
            blend[x] = Mix(row[x], lower[x], wy);
        row = blend;
    }
    const int32_t* colFrom = scale.ColFrom.data();
    const uint16_t* colWeight = scale.ColWeight.data();
    uint8_t* target = out + scale.Left;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t from = colFrom[x];
        const uint32_t wx = colWeight[x];
        target[x] = wx == 0 ? row[from] : Mix(row[from], row[from + 1], wx);
    }
}
