// Flow-step measures: what the contrast and smoothing steps do to real photographs, and how far
// apart the thumbnails of different wallpapers and of one wallpaper at several sizes are.
//
// Photos: the 12 JPEGs of mate-backgrounds' nature folder, and for the near-duplicates every
// MATE background (the abstract folder keeps "Elephants" at three sizes); scripts/install-deps.sh
// --bench installs them. For each nature photo it prints, without the steps and with them:
//   - busy: the share of horizontally and vertically neighbouring pixels whose grey levels
//     differ by more than 16, the pairs a moving palette turns into fast-changing bands;
//   - levels: the number of grey levels the picture uses, of 256.
// The smoothing column sweeps 0 to 3 passes, which is how its strength was chosen. The
// near-duplicate part prints the closest pairs of thumbnails, in mean levels of difference,
// against the threshold PhotoDuplicateDistance.
//   build/bench/bench/bench_flow
#include "framework/photo/PhotoConvert.h"

#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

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

bool Convert(const std::string& path, const PhotoSteps& steps, PhotoPicture& picture) {
    std::string reason;
    if (PhotoConvert(path, steps, picture, reason)) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
    return false;
}

double Distance(const PhotoThumbnail& a, const PhotoThumbnail& b) {
    int64_t total = 0;
    for (size_t i = 0; i < a.size(); ++i)
        total += std::abs(int(a[i]) - int(b[i]));
    return double(total) / double(a.size());
}

void Measures() {
    const std::vector<std::string> photos = Files("/usr/share/backgrounds/mate/nature/*.jpg");
    if (photos.empty()) {
        std::fprintf(stderr, "no MATE nature photos: run scripts/install-deps.sh --bench\n");
        std::exit(1);
    }
    std::printf("%-16s %22s %22s %26s %26s\n", "busy % / levels", "plain", "contrast",
                "smooth x1 (x2, x3)", "contrast + smooth x1 (x2, x3)");
    double sums[4][2] = {};
    for (const std::string& path : photos) {
        PhotoPicture plain, stretched, smoothed, both;
        if (!Convert(path, PhotoSteps{}, plain) ||
            !Convert(path, {true, false, false}, stretched) ||
            !Convert(path, {false, true, false}, smoothed) ||
            !Convert(path, {true, true, false}, both))
            std::exit(1);
        // One more pass, and two more, after each step that smooths.
        std::vector<uint8_t> more[2][2] = {{smoothed.grey, smoothed.grey}, {both.grey, both.grey}};
        for (auto& pair : more) {
            PhotoSmooth(pair[0]);
            PhotoSmooth(pair[1]);
            PhotoSmooth(pair[1]);
        }
        const PhotoPicture* columns[4] = {&plain, &stretched, &smoothed, &both};
        std::printf("%-16s", Base(path).c_str());
        for (int c = 0; c < 4; ++c) {
            const double busy = 100 * PhotoBusyShare(columns[c]->grey);
            const int levels = PhotoLevelsUsed(columns[c]->grey);
            sums[c][0] += busy;
            sums[c][1] += levels;
            if (c >= 2)
                std::printf("  %5.2f%% (%4.2f, %4.2f) %3d", busy,
                            100 * PhotoBusyShare(more[c - 2][0]),
                            100 * PhotoBusyShare(more[c - 2][1]), levels);
            else
                std::printf("        %6.2f%% %3d   ", busy, levels);
        }
        std::printf("\n");
    }
    std::printf("%-16s", "mean");
    for (auto& sum : sums)
        std::printf("        %6.2f%% %5.1f ", sum[0] / double(photos.size()),
                    sum[1] / double(photos.size()));
    std::printf("\n");
}

void Duplicates() {
    std::vector<std::pair<std::string, PhotoThumbnail>> thumbs;
    for (const char* folder : {"abstract", "desktop", "nature"})
        for (const std::string& path :
             Files(("/usr/share/backgrounds/mate/" + std::string(folder) + "/*").c_str())) {
            PhotoPicture picture;
            if (Convert(path, PhotoSteps::All(), picture))
                thumbs.push_back({std::string(folder) + "/" + Base(path), picture.thumbnail});
        }
    std::vector<std::pair<double, std::string>> pairs;
    for (size_t i = 0; i < thumbs.size(); ++i)
        for (size_t j = i + 1; j < thumbs.size(); ++j)
            pairs.push_back({Distance(thumbs[i].second, thumbs[j].second),
                             thumbs[i].first + " ~ " + thumbs[j].first});
    std::sort(pairs.begin(), pairs.end());
    std::printf("\nclosest thumbnails of %zu MATE backgrounds (mean level difference; "
                "near-duplicate at most %d):\n",
                thumbs.size(), PhotoDuplicateDistance);
    for (size_t i = 0; i < pairs.size() && i < 8; ++i)
        std::printf("  %6.2f %s%s\n", pairs[i].first, pairs[i].second.c_str(),
                    pairs[i].first <= PhotoDuplicateDistance ? "   (one picture)" : "");
}

} // namespace

int main() {
    Measures();
    Duplicates();
    return 0;
}
