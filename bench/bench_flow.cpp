// Flow-step measures: what the contrast and smoothing steps do to real photographs at the size
// they are shown at, and how far apart the thumbnails of different wallpapers and of one
// wallpaper at several sizes are.
//
// Photos: the 12 JPEGs of mate-backgrounds' nature folder, and for the near-duplicates every
// MATE background (the abstract folder keeps "Elephants" at three sizes); scripts/install-deps.sh
// --bench installs them. For each nature photo it prints, for each recipe of steps:
//   - busy: the share of horizontally and vertically neighbouring pixels whose grey levels
//     differ by more than 16, the pairs a moving palette turns into fast-changing bands;
//   - levels: the number of grey levels the picture uses, of 256.
// The baseline is the old way, in the same run: every photo squeezed to 640 x 480 by nearest
// neighbour, then smoothed, stretched and smoothed again. The recipes run on the photo converted
// at the output's size (default 1920 x 1080, covering it). A last row measures detail that does
// not shimmer: a photo of stripes 3 pixels wide at the output's size, and how much of their
// contrast each recipe keeps (100 % is all, 0 % one flat grey). The near-duplicate part prints
// the closest pairs of thumbnails, in mean levels of difference, against the threshold
// PhotoDuplicateDistance.
//   build/bench/bench/bench_flow [WIDTHxHEIGHT]
#include "framework/image/ImgBasic.h"
#include "framework/pack/ShowPicture.h"
#include "framework/photo/PhotoConvert.h"

#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Grey = std::vector<uint8_t>;

struct Recipe {
    const char* name;
    std::function<void(Grey&, int32_t width, int32_t height)> run;
};

void Smooth(Grey& grey, int32_t width, int32_t height, int passes) {
    for (int i = 0; i < passes; ++i)
        PhotoSmooth(grey, width, height);
}

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {"plain", [](Grey&, int32_t, int32_t) {}},
        {"contrast", [](Grey& g, int32_t, int32_t) { PhotoStretch(g); }},
        {"smooth", [](Grey& g, int32_t w, int32_t h) { Smooth(g, w, h, 1); }},
        {"smooth+contrast",
         [](Grey& g, int32_t w, int32_t h) {
             Smooth(g, w, h, 1);
             PhotoStretch(g);
         }},
        {"contrast+smooth",
         [](Grey& g, int32_t w, int32_t h) {
             PhotoStretch(g);
             Smooth(g, w, h, 1);
         }},
        {"s+c+s",
         [](Grey& g, int32_t w, int32_t h) {
             Smooth(g, w, h, 1);
             PhotoStretch(g);
             Smooth(g, w, h, 1);
         }},
        {"shown now",
         [](Grey& g, int32_t w, int32_t h) { PhotoRunSteps(PhotoSteps::All(), g, w, h); }},
    };
    return recipes;
}

std::vector<std::string> Files(const char* pattern) {
    glob_t found{};
    std::vector<std::string> files;
    if (glob(pattern, 0, nullptr, &found) == 0)
        files.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    return files;
}

std::string Base(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool Decode(const std::string& path, int32_t width, int32_t height, DecodedImage& image) {
    std::string reason;
    if (ImageDecode(path, width, height, image, reason)) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
    return false;
}

// The old way: squeezed to 640 x 480 by nearest neighbour, smoothed, stretched, smoothed.
Grey Baseline(const DecodedImage& image) {
    constexpr size_t Pixels = size_t(ShowWidth) * ShowHeight;
    std::vector<uint8_t> resized(Pixels * 3);
    ImgResizePixels(image.pixels.get(), image.width, image.height, 3, resized.data(), ShowWidth,
                    ShowHeight);
    Grey grey(Pixels);
    ImgGreyPixels(resized.data(), grey.data(), int32_t(Pixels));
    Smooth(grey, ShowWidth, ShowHeight, 1);
    PhotoStretch(grey);
    Smooth(grey, ShowWidth, ShowHeight, 1);
    return grey;
}

// Stripes 3 pixels wide, dark and light, across the whole frame: fine detail that stays still.
DecodedImage Stripes(int32_t width, int32_t height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    const size_t pixels = size_t(width) * size_t(height);
    image.pixels.reset(new uint8_t[pixels * 3]);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t level = (i % size_t(width)) / 3 % 2 ? 200 : 60;
        image.pixels[3 * i] = image.pixels[3 * i + 1] = image.pixels[3 * i + 2] = level;
    }
    return image;
}

// Of the stripes' contrast, the share kept: the spread of levels along the middle row, against
// the spread of the plain picture.
double ContrastKept(const Grey& grey, const Grey& plain, int32_t width, int32_t height) {
    const size_t row = size_t(height / 2) * size_t(width);
    auto spread = [&](const Grey& g) {
        const auto [low, high] =
            std::minmax_element(g.begin() + long(row) + 8, g.begin() + long(row) + width - 8);
        return double(*high - *low);
    };
    return spread(plain) > 0 ? spread(grey) / spread(plain) : 0;
}

void Measures(const PhotoFrame& frame) {
    const std::vector<std::string> photos = Files("/usr/share/backgrounds/mate/nature/*.jpg");
    if (photos.empty()) {
        std::fprintf(stderr, "no MATE nature photos: run scripts/install-deps.sh --bench\n");
        std::exit(1);
    }
    const std::vector<Recipe>& recipes = Recipes();
    std::printf("busy %% / levels at %d x %d (baseline: 640 x 480 squeezed, s+c+s)\n", frame.width,
                frame.height);
    std::printf("%-16s %13s", "photo", "baseline");
    for (const Recipe& recipe : recipes)
        std::printf(" %16s", recipe.name);
    std::printf("\n");
    std::vector<std::pair<double, double>> sums(recipes.size() + 1);
    for (const std::string& path : photos) {
        DecodedImage image;
        if (!Decode(path, frame.width, frame.height, image)) std::exit(1);
        PhotoPicture plain;
        PhotoFromDecoded(image, frame, PhotoSteps{}, plain);
        const Grey baseline = Baseline(image);
        std::printf("%-16s", Base(path).c_str());
        auto column = [&](size_t c, const Grey& grey, int32_t width, int32_t height, int pad) {
            const double busy = 100 * PhotoBusyShare(grey, width, height);
            const int levels = PhotoLevelsUsed(grey);
            sums[c].first += busy;
            sums[c].second += levels;
            std::printf("%*s%5.2f%% %3d", pad, "", busy, levels);
        };
        column(0, baseline, ShowWidth, ShowHeight, 4);
        for (size_t r = 0; r < recipes.size(); ++r) {
            Grey grey = plain.grey;
            recipes[r].run(grey, frame.width, frame.height);
            column(r + 1, grey, frame.width, frame.height, 7);
        }
        std::printf("\n");
    }
    std::printf("%-16s", "mean");
    for (size_t c = 0; c < sums.size(); ++c)
        std::printf("%*s%5.2f%% %3.0f", c == 0 ? 4 : 7, "", sums[c].first / double(photos.size()),
                    sums[c].second / double(photos.size()));
    std::printf("\n");

    PhotoPicture stripes;
    PhotoFromDecoded(Stripes(frame.width, frame.height), frame, PhotoSteps{}, stripes);
    std::printf("%-16s %13s", "3px stripes kept", "");
    for (const Recipe& recipe : recipes) {
        Grey grey = stripes.grey;
        recipe.run(grey, frame.width, frame.height);
        std::printf(" %15.0f%%", 100 * ContrastKept(grey, stripes.grey, frame.width, frame.height));
    }
    std::printf("\n");
}

double Distance(const PhotoThumbnail& a, const PhotoThumbnail& b) {
    int64_t total = 0;
    for (size_t i = 0; i < a.size(); ++i)
        total += std::abs(int(a[i]) - int(b[i]));
    return double(total) / double(a.size());
}

void Duplicates(const PhotoFrame& frame) {
    std::vector<std::pair<std::string, PhotoThumbnail>> thumbs;
    for (const char* folder : {"abstract", "desktop", "nature"})
        for (const std::string& path :
             Files(("/usr/share/backgrounds/mate/" + std::string(folder) + "/*").c_str())) {
            PhotoPicture picture;
            std::string reason;
            if (PhotoConvert(path, frame, PhotoSteps::All(), picture, reason))
                thumbs.push_back({std::string(folder) + "/" + Base(path), picture.thumbnail});
            else
                std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        }
    std::vector<std::pair<double, std::string>> pairs;
    for (size_t i = 0; i < thumbs.size(); ++i)
        for (size_t j = i + 1; j < thumbs.size(); ++j)
            pairs.push_back({Distance(thumbs[i].second, thumbs[j].second),
                             thumbs[i].first + " ~ " + thumbs[j].first});
    std::sort(pairs.begin(), pairs.end());
    std::printf("\nclosest thumbnails of %zu MATE backgrounds at %d x %d (mean level difference; "
                "near-duplicate at most %d):\n",
                thumbs.size(), frame.width, frame.height, PhotoDuplicateDistance);
    for (size_t i = 0; i < pairs.size() && i < 8; ++i)
        std::printf("  %6.2f %s%s\n", pairs[i].first, pairs[i].second.c_str(),
                    pairs[i].first <= PhotoDuplicateDistance ? "   (one picture)" : "");
}

} // namespace

int main(int argc, char** argv) {
    PhotoFrame frame{1920, 1080, false};
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &frame.width, &frame.height) != 2) {
        std::fprintf(stderr, "usage: bench_flow [WIDTHxHEIGHT]\n");
        return 2;
    }
    std::string reason;
    if (!ImageDecodeStart(reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    Measures(frame);
    Duplicates(frame);
    return 0;
}
