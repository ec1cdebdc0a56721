/*
 * Changes a grey map in place through a 256-entry level map and a small blur, and measures it by
 * block averages, neighbour differences and levels used. PhotoRunSteps decides from the pixel
 * count which passes run and in what order; the stretch takes its limits from a histogram, so an
 * earlier smoothing also changes those limits. Nothing is kept between calls, and the functions
 * that take a width and height index the buffer by them without checking its size.
 */
#include "framework/photo/PhotoSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t BusyStep = 16; // levels

// The level below which `share` of the pixels lie, from the histogram.
int32_t Percentile(const int64_t (&histogram)[256], int64_t pixels, double share) {
    // The share is cut to whole pixels and must be exceeded: of 1000 pixels at 0.005, wanted is 5,
    // so the level holding the sixth darkest pixel is returned. With no pixels the loop finds
    // nothing and 255 comes back.
    const int64_t wanted = int64_t(double(pixels) * share);
    int64_t seen = 0;
    for (int32_t level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen > wanted) return level;
    }
    return 255;
}

} // namespace

void PhotoRunSteps(const PhotoSteps& steps, std::vector<uint8_t>& grey, int32_t width,
                   int32_t height) {
    // Without a stretch the size plays no part: smoothing is one pass at any resolution.
    if (!steps.stretch) {
        if (steps.smooth) PhotoSmooth(grey, width, height);
        return;
    }
    const int64_t pixels = int64_t(width) * height;
    const bool smoothAfter = steps.smooth && pixels < PhotoSharpPixels;
    const bool smoothBefore = steps.smooth && pixels < PhotoSoftPixels;
    if (smoothBefore) PhotoSmooth(grey, width, height);
    PhotoStretch(grey);
    if (smoothAfter) PhotoSmooth(grey, width, height);
}

void PhotoStretch(std::vector<uint8_t>& grey) {
    int64_t histogram[256] = {};
    for (uint8_t level : grey)
        ++histogram[level];
    const int64_t pixels = int64_t(grey.size());
    const int32_t low = Percentile(histogram, pixels, 0.005);
    const int32_t high = Percentile(histogram, pixels, 0.995);
    // Equal limits would divide by zero below. An empty buffer also ends here, since both
    // percentiles are then 255.
    if (high <= low) return;
    // The gain is capped: a stronger stretch turns the noise of a flat photo into bands. Its
    // range is centred on the middle of the palette.
    const double gain = std::min(255.0 / (high - low), PhotoMaxGain);
    // With limits 50 and 200 the gain is 1.7 and they land on 0 and 255. With 100 and 150 the gain
    // is held at 2, so they land on 78 and 178, evenly about the middle.
    const double centre = (low + high) / 2.0;
    uint8_t map[256];
    for (int32_t level = 0; level < 256; ++level) {
        const double spread = std::lround((level - centre) * gain + 127.5);
        // Levels outside the two percentiles can map below 0 or above 255, so they are clamped
        // before the cast, which would not hold them.
        map[level] = uint8_t(std::clamp(spread, 0.0, 255.0));
    }
    for (uint8_t& level : grey)
        level = map[level];
}

void PhotoSmooth(std::vector<uint8_t>& grey, int32_t width, int32_t height) {
    // Rows first into 16-bit sums (1 2 1, so at most 4 x 255), then columns.
    const size_t pitch = size_t(width);
    // The row pass needs its own buffer because each sum reads the unblurred left and right
    // neighbours; the column pass can then write straight into grey.
    std::vector<uint16_t> across(grey.size());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = grey.data() + size_t(y) * pitch;
        uint16_t* out = across.data() + size_t(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t left = row[x > 0 ? x - 1 : x], right = row[x + 1 < width ? x + 1 : x];
            out[x] = uint16_t(left + 2 * row[x] + right);
        }
    }
    // The weights of both passes multiply to a total of 16, hence the shift by 4, with 8 added to
    // round. All-white input gives 4 x 1020 + 8 = 4088, which shifts to 255, so the byte cannot
    // overflow.
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* up = across.data() + size_t(y > 0 ? y - 1 : y) * pitch;
        const uint16_t* here = across.data() + size_t(y) * pitch;
        const uint16_t* down = across.data() + size_t(y + 1 < height ? y + 1 : y) * pitch;
        uint8_t* out = grey.data() + size_t(y) * pitch;
        for (int32_t x = 0; x < width; ++x)
            out[x] = uint8_t((up[x] + 2 * here[x] + down[x] + 8) >> 4);
    }
}

PhotoThumbnail PhotoThumbnailOf(const std::vector<uint8_t>& grey, int32_t width, int32_t height) {
    // Each pixel goes to the block its position falls in; a block of a size that the thumbnail
    // does not divide evenly averages the pixels it got.
    uint64_t sums[PhotoThumbWidth * PhotoThumbHeight] = {};
    // A picture narrower or lower than the thumbnail leaves some blocks without pixels; their
    // count of 0 is tested before dividing, and they stay 0.
    uint64_t counts[PhotoThumbWidth * PhotoThumbHeight] = {};
    std::vector<int32_t> column(static_cast<size_t>(width));
    // At width 1920 a block is 120 pixels wide: x = 119 gives column 0 and x = 120 gives column 1.
    for (int32_t x = 0; x < width; ++x)
        column[size_t(x)] = int32_t(int64_t(x) * PhotoThumbWidth / width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = grey.data() + size_t(y) * size_t(width);
        const size_t line = size_t(int64_t(y) * PhotoThumbHeight / height) * PhotoThumbWidth;
        for (int32_t x = 0; x < width; ++x) {
            sums[line + size_t(column[size_t(x)])] += row[x];
            counts[line + size_t(column[size_t(x)])] += 1;
        }
    }
    PhotoThumbnail thumb{};
    for (size_t i = 0; i < thumb.size(); ++i)
        thumb[i] = counts[i] > 0 ? uint8_t((sums[i] + counts[i] / 2) / counts[i]) : 0;
    return thumb;
}

bool PhotoNearDuplicate(const PhotoThumbnail& a, const PhotoThumbnail& b) {
    int32_t total = 0;
    for (size_t i = 0; i < a.size(); ++i)
        total += std::abs(int32_t(a[i]) - int32_t(b[i]));
    // Comparing the sum with 3 x 192 = 576 avoids a division that would round the average down.
    return total <= PhotoDuplicateDistance * int32_t(a.size());
}

double PhotoBusyShare(const std::vector<uint8_t>& grey, int32_t width, int32_t height) {
    int64_t busy = 0, pairs = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = grey.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            // Each pair is counted once, from its left or upper pixel, so a 2 x 2 picture has four
            // pairs and a single pixel has none.
            if (x + 1 < width) {
                busy += std::abs(row[x] - row[x + 1]) > BusyStep;
                ++pairs;
            }
            if (y + 1 < height) {
                busy += std::abs(row[x] - row[x + width]) > BusyStep;
                ++pairs;
            }
        }
    }
    return pairs > 0 ? double(busy) / double(pairs) : 0.0;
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
