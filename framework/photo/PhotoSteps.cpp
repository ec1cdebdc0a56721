#include "framework/photo/PhotoSteps.h"

#include "framework/pack/ShowPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t BlockWidth = ShowWidth / PhotoThumbWidth;    // 40 pixels
constexpr int32_t BlockHeight = ShowHeight / PhotoThumbHeight; // 40 rows
constexpr int32_t BusyStep = 16;                               // levels

// The level below which `share` of the pixels lie, from the histogram.
int32_t Percentile(const int64_t (&histogram)[256], int64_t pixels, double share) {
    const int64_t wanted = int64_t(double(pixels) * share);
    int64_t seen = 0;
    for (int32_t level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen > wanted) return level;
    }
    return 255;
}

} // namespace

void PhotoRunSteps(const PhotoSteps& steps, std::vector<uint8_t>& grey) {
    // Smoothed before the stretch, so that the stretch does not make bands of the noise, and
    // once more after it, to fill the gaps it leaves between levels.
    if (steps.smooth) PhotoSmooth(grey);
    if (steps.stretch) PhotoStretch(grey);
    if (steps.smooth && steps.stretch) PhotoSmooth(grey);
}

void PhotoStretch(std::vector<uint8_t>& grey) {
    int64_t histogram[256] = {};
    for (uint8_t level : grey)
        ++histogram[level];
    const int64_t pixels = int64_t(grey.size());
    const int32_t low = Percentile(histogram, pixels, 0.005);
    const int32_t high = Percentile(histogram, pixels, 0.995);
    if (high <= low) return;
    // The gain is capped: a stronger stretch turns the noise of a flat photo into bands. Its
    // range is centred on the middle of the palette.
    const double gain = std::min(255.0 / (high - low), PhotoMaxGain);
    const double centre = (low + high) / 2.0;
    uint8_t map[256];
    for (int32_t level = 0; level < 256; ++level) {
        const double spread = std::lround((level - centre) * gain + 127.5);
        map[level] = uint8_t(std::clamp(spread, 0.0, 255.0));
    }
    for (uint8_t& level : grey)
        level = map[level];
}

void PhotoSmooth(std::vector<uint8_t>& grey) {
    // Rows first into 16-bit sums (1 2 1, so at most 4 x 255), then columns.
    std::vector<uint16_t> across(grey.size());
    for (int32_t y = 0; y < ShowHeight; ++y) {
        const uint8_t* row = grey.data() + size_t(y) * ShowWidth;
        uint16_t* out = across.data() + size_t(y) * ShowWidth;
        for (int32_t x = 0; x < ShowWidth; ++x) {
            const int32_t left = row[x > 0 ? x - 1 : x], right = row[x + 1 < ShowWidth ? x + 1 : x];
            out[x] = uint16_t(left + 2 * row[x] + right);
        }
    }
    for (int32_t y = 0; y < ShowHeight; ++y) {
        const uint16_t* up = across.data() + size_t(y > 0 ? y - 1 : y) * ShowWidth;
        const uint16_t* here = across.data() + size_t(y) * ShowWidth;
        const uint16_t* down = across.data() + size_t(y + 1 < ShowHeight ? y + 1 : y) * ShowWidth;
        uint8_t* out = grey.data() + size_t(y) * ShowWidth;
        for (int32_t x = 0; x < ShowWidth; ++x)
            out[x] = uint8_t((up[x] + 2 * here[x] + down[x] + 8) >> 4);
    }
}

PhotoThumbnail PhotoThumbnailOf(const std::vector<uint8_t>& grey) {
    uint32_t sums[PhotoThumbWidth * PhotoThumbHeight] = {};
    for (int32_t y = 0; y < ShowHeight; ++y) {
        const uint8_t* row = grey.data() + size_t(y) * ShowWidth;
        uint32_t* line = sums + (y / BlockHeight) * PhotoThumbWidth;
        for (int32_t x = 0; x < ShowWidth; ++x)
            line[x / BlockWidth] += row[x];
    }
    PhotoThumbnail thumb{};
    constexpr uint32_t Block = BlockWidth * BlockHeight;
    for (size_t i = 0; i < thumb.size(); ++i)
        thumb[i] = uint8_t((sums[i] + Block / 2) / Block);
    return thumb;
}

bool PhotoNearDuplicate(const PhotoThumbnail& a, const PhotoThumbnail& b) {
    int32_t total = 0;
    for (size_t i = 0; i < a.size(); ++i)
        total += std::abs(int32_t(a[i]) - int32_t(b[i]));
    return total <= PhotoDuplicateDistance * int32_t(a.size());
}

double PhotoBusyShare(const std::vector<uint8_t>& grey) {
    int64_t busy = 0, pairs = 0;
    for (int32_t y = 0; y < ShowHeight; ++y) {
        const uint8_t* row = grey.data() + size_t(y) * ShowWidth;
        for (int32_t x = 0; x < ShowWidth; ++x) {
            if (x + 1 < ShowWidth) {
                busy += std::abs(row[x] - row[x + 1]) > BusyStep;
                ++pairs;
            }
            if (y + 1 < ShowHeight) {
                busy += std::abs(row[x] - row[x + ShowWidth]) > BusyStep;
                ++pairs;
            }
        }
    }
    return double(busy) / double(pairs);
}

int32_t PhotoLevelsUsed(const std::vector<uint8_t>& grey) {
    bool used[256] = {};
    for (uint8_t level : grey)
        used[level] = true;
    int32_t count = 0;
    for (bool u : used)
        count += u;
    return count;
}
