#include "framework/photo/PhotoConvert.h"

#include "framework/image/ImgBasic.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t WeightBits = 14; // a coordinate's weights sum to 1 << WeightBits
constexpr int32_t AcrossBits = 6;  // the first pass keeps levels in 1/64ths

// For each output coordinate along one axis, the source coordinates it reads and their weights.
struct Taps {
    std::vector<int32_t> begin; // per output coordinate, into `source` and `weight`; one more
    std::vector<int32_t> source;
    std::vector<int32_t> weight;
};

// The tent filter over source coordinates start .. start + length of an axis of `size`,
// sampled at `outSize` points: as wide as one source step when enlarging (linear
// interpolation), as wide as one output step when reducing (every source pixel counts).
// Coordinates beyond the source mirror it at its edge, so that an edge is weighed as its
// neighbours are.
Taps TapsFor(int32_t size, double start, double length, int32_t outSize) {
    Taps taps;
    const double step = length / outSize;
    const double radius = std::max(1.0, step);
    std::vector<double> raw;
    for (int32_t i = 0; i < outSize; ++i) {
        taps.begin.push_back(int32_t(taps.source.size()));
        const double centre = start + (i + 0.5) * step - 0.5;
        raw.clear();
        double total = 0;
        for (int32_t j = int32_t(std::floor(centre - radius)) + 1; j < centre + radius; ++j) {
            const double w = 1.0 - std::abs(j - centre) / radius;
            if (w <= 0) continue;
            const int32_t mirrored = j < 0 ? -1 - j : j >= size ? 2 * size - 1 - j : j;
            taps.source.push_back(std::clamp(mirrored, 0, size - 1));
            raw.push_back(w);
            total += w;
        }
        // Rounded to whole weights that sum exactly to one, the remainder on the largest.
        int32_t sum = 0;
        size_t largest = 0;
        for (size_t k = 0; k < raw.size(); ++k) {
            taps.weight.push_back(int32_t(std::lround(raw[k] / total * (1 << WeightBits))));
            sum += taps.weight.back();
            if (raw[k] > raw[largest]) largest = k;
        }
        taps.weight[taps.weight.size() - raw.size() + largest] += (1 << WeightBits) - sum;
    }
    taps.begin.push_back(int32_t(taps.source.size()));
    return taps;
}

} // namespace

PhotoArea PhotoAreaOf(int32_t sourceWidth, int32_t sourceHeight, const PhotoFrame& frame) {
    if (!frame.whole) return {0, 0, frame.width, frame.height};
    const double scale =
        std::min(double(frame.width) / sourceWidth, double(frame.height) / sourceHeight);
    const int32_t width = std::clamp(int32_t(std::lround(sourceWidth * scale)), 1, frame.width);
    const int32_t height = std::clamp(int32_t(std::lround(sourceHeight * scale)), 1, frame.height);
    return {(frame.width - width) / 2, (frame.height - height) / 2, width, height};
}

void PhotoResample(const uint8_t* grey, int32_t width, int32_t height, double cropLeft,
                   double cropTop, double cropWidth, double cropHeight, uint8_t* out,
                   int32_t outWidth, int32_t outHeight) {
    const Taps across = TapsFor(width, cropLeft, cropWidth, outWidth);
    const Taps down = TapsFor(height, cropTop, cropHeight, outHeight);
    // Only the source rows the second pass reads go through the first.
    const auto [lowest, highest] = std::minmax_element(down.source.begin(), down.source.end());
    const int32_t firstRow = *lowest, rows = *highest - *lowest + 1;
    std::vector<uint16_t> middle(size_t(outWidth) * size_t(rows));
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = grey + size_t(firstRow + y) * size_t(width);
        uint16_t* into = middle.data() + size_t(y) * size_t(outWidth);
        for (int32_t x = 0; x < outWidth; ++x) {
            int32_t sum = 0;
            for (int32_t k = across.begin[size_t(x)]; k < across.begin[size_t(x) + 1]; ++k)
                sum += across.weight[size_t(k)] * row[across.source[size_t(k)]];
            into[x] =
                uint16_t((sum + (1 << (WeightBits - AcrossBits - 1))) >> (WeightBits - AcrossBits));
        }
    }
    constexpr int32_t Shift = WeightBits + AcrossBits;
    for (int32_t y = 0; y < outHeight; ++y) {
        uint8_t* into = out + size_t(y) * size_t(outWidth);
        const int32_t first = down.begin[size_t(y)], last = down.begin[size_t(y) + 1];
        for (int32_t x = 0; x < outWidth; ++x) {
            int32_t sum = 0;
            for (int32_t k = first; k < last; ++k)
                sum += down.weight[size_t(k)] *
                       middle[size_t(down.source[size_t(k)] - firstRow) * size_t(outWidth) +
                              size_t(x)];
            into[x] = uint8_t(std::min((sum + (1 << (Shift - 1))) >> Shift, 255));
        }
    }
}

void PhotoFromDecoded(const DecodedImage& image, const PhotoFrame& frame, const PhotoSteps& steps,
                      PhotoPicture& picture) {
    const size_t sourcePixels = size_t(image.width) * size_t(image.height);
    std::vector<uint8_t> grey(sourcePixels);
    ImgGreyPixels(image.pixels.get(), grey.data(), int32_t(sourcePixels));

    const PhotoArea area = PhotoAreaOf(image.width, image.height, frame);
    // Covering: the centred part of the photo of the frame's aspect. Whole: all of it.
    double cropWidth = image.width, cropHeight = image.height;
    if (!frame.whole) {
        const double scale =
            std::max(double(frame.width) / image.width, double(frame.height) / image.height);
        cropWidth = std::min(frame.width / scale, double(image.width));
        cropHeight = std::min(frame.height / scale, double(image.height));
    }
    std::vector<uint8_t> shown(size_t(area.width) * size_t(area.height));
    PhotoResample(grey.data(), image.width, image.height, (image.width - cropWidth) / 2,
                  (image.height - cropHeight) / 2, cropWidth, cropHeight, shown.data(), area.width,
                  area.height);
    std::vector<uint8_t>().swap(grey);
    PhotoRunSteps(steps, shown, area.width, area.height);
    picture.thumbnail = PhotoThumbnailOf(shown, area.width, area.height);

    picture.width = frame.width;
    picture.height = frame.height;
    if (area.width == frame.width && area.height == frame.height) {
        picture.grey = std::move(shown);
        return;
    }
    picture.grey.assign(size_t(frame.width) * size_t(frame.height), 0);
    for (int32_t y = 0; y < area.height; ++y)
        std::copy_n(shown.data() + size_t(y) * size_t(area.width), area.width,
                    picture.grey.data() + size_t(area.top + y) * size_t(frame.width) +
                        size_t(area.left));
}

bool PhotoConvert(const std::string& path, const PhotoFrame& frame, const PhotoSteps& steps,
                  PhotoPicture& picture, std::string& reason, const ImageDecodeCancel& cancel) {
    if (frame.width < 1 || frame.height < 1 || frame.width > PhotoMaxSide ||
        frame.height > PhotoMaxSide) {
        reason = "no output size to convert for (" + std::to_string(frame.width) + " x " +
                 std::to_string(frame.height) + ")";
        return false;
    }
    DecodedImage image;
    bool refused = false;
    const auto admit = [&refused](int64_t bytes) {
        refused = bytes > PhotoDecodeBudget;
        return !refused;
    };
    if (!ImageDecode(path, frame.width, frame.height, image, reason, admit, cancel)) {
        if (refused)
            reason += ", more than the " + std::to_string(PhotoDecodeBudget >> 20) +
                      " MB a show decodes with";
        return false;
    }
    PhotoFromDecoded(image, frame, steps, picture);
    return true;
}
