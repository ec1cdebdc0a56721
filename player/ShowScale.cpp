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
        int64_t position = ((2 * int64_t(i) + 1) * in * 256) / (2 * int64_t(out)) - 128;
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

void ScaleRowsFor(const Qscale& scale, int32_t sourceTop, int32_t sourceRows, int32_t& outTop,
                  int32_t& outRows) {
    outTop = 0;
    outRows = 0;
    if (sourceRows <= 0) return;
    const int32_t last = sourceTop + sourceRows - 1;
    // An output row reads source rows RowFrom and RowFrom + 1 (the latter only with a weight).
    const auto& from = scale.RowFrom;
    // Rows sampling exactly the row above the band come first among those that start there.
    auto first = std::lower_bound(from.begin(), from.end(), sourceTop - 1);
    while (first != from.end() && *first < sourceTop &&
           scale.RowWeight[size_t(first - from.begin())] == 0)
        ++first;
    auto end = std::upper_bound(from.begin(), from.end(), last);
    if (first >= end) return;
    outTop = int32_t(first - from.begin());
    outRows = int32_t(end - first);
}

void ScaleRows(Qscale& scale, const uint8_t* source, int32_t sourcePitch, uint8_t* out,
               int32_t outPitch, int32_t outTop, int32_t outRows) {
    const int32_t width = scale.Width;
    const int32_t* colFrom = scale.ColFrom.data();
    const uint16_t* colWeight = scale.ColWeight.data();
    const int32_t lastColumn = scale.SourceWidth - 1;
    uint8_t* target = out + size_t(scale.Top + outTop) * size_t(outPitch) + size_t(scale.Left);
    for (int32_t r = outTop; r < outTop + outRows; ++r, target += outPitch) {
        const int32_t y = scale.RowFrom[size_t(r)];
        const uint32_t wy = scale.RowWeight[size_t(r)];
        const uint8_t* upper = source + size_t(y) * size_t(sourcePitch);
        const uint8_t* row = upper;
        if (wy != 0) {
            const uint8_t* lower = upper + sourcePitch;
            uint8_t* blend = scale.Blend.data();
            for (int32_t x = 0; x <= lastColumn; ++x)
                blend[x] = Mix(upper[x], lower[x], wy);
            row = blend;
        }
        for (int32_t x = 0; x < width; ++x) {
            const int32_t from = colFrom[x];
            const uint32_t wx = colWeight[x];
            target[x] = wx == 0 ? row[from] : Mix(row[from], row[from + 1], wx);
        }
    }
}

void ScaleFill(Qscale& scale, const uint8_t* source, int32_t sourcePitch, uint8_t* out,
               int32_t outPitch) {
    for (int32_t r = 0; r < scale.OutHeight; ++r)
        std::memset(out + size_t(r) * size_t(outPitch), 0, size_t(scale.OutWidth));
    ScaleRows(scale, source, sourcePitch, out, outPitch, 0, scale.Height);
}
