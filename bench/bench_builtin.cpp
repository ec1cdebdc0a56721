// Built-in pictures benchmark: how soon the show has its first built-in picture at the output's
// own size, with an empty cache and with the cache of an earlier start.
//
//   first (cold)  a BuiltinPictures on an empty cache folder, from its start to the first Ready
//                 of the picture asked for: drawn on every processor; each picture in turn;
//   warm          the same with the cache an earlier start filled: read from the cache.
// Baseline, in the same run: the packed 640 x 480 picture of the demo pack read from data.dat and
// scaled to fill the output's height (nearest neighbour, as the show presented it), the least
// the show did for its first built-in picture before. Targets: the first picture within 1 s at
// 1920 x 1080 and within 2 s at 3840 x 2160.
//   build/bench/bench/bench_builtin [data.dat, default the build's demo pack]
#include "bench/BenchTiming.h"
#include "framework/demo/BuiltinPictures.h"
#include "framework/demo/DemoPictures.h"
#include "framework/image/ImgBasic.h"
#include "framework/pack/PackFile.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds from a new BuiltinPictures on `cache` to the first Ready of `index`.
double FirstPicture(const std::string& cache, int index, int32_t width, int32_t height) {
    const auto start = Clock::now();
    BuiltinPictures pictures(cache);
    QownedImage picture;
    while (pictures.TryTake(size_t(index), width, height, picture.img) != BuiltinTake::Ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a frame asks far less often
    return SecondsSince(start);
}

// Seconds to read the first picture of the pack and scale it to fill `height`.
double PackedPicture(const std::string& pack, int32_t height) {
    const auto start = Clock::now();
    QpackFile file;
    QownedImage picture;
    if (!PipeOpen(file, pack) || !PipeReadImage(file, picture.img)) {
        std::fprintf(stderr, "cannot read %s\n", pack.c_str());
        std::exit(1);
    }
    PipeClose(file);
    const int32_t width = picture.img.width * height / picture.img.height;
    std::vector<uint8_t> scaled(size_t(width) * size_t(height));
    ImgResizePixels(picture.img.data, picture.img.width, picture.img.height, 1, scaled.data(),
                    width, height);
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv) {
    const std::string pack = argc > 1 ? argv[1] : std::string(VORLA_BUILD_DIR) + "/data/data.dat";
    std::printf("built-in pictures, %u processors; times in ms, ratios to the packed picture\n",
                std::thread::hardware_concurrency());
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        double baseline = 1e30;
        for (int round = 0; round < 5; ++round)
            baseline = std::min(baseline, PackedPicture(pack, height));
        std::printf("\n%d x %d: packed 640 x 480 picture read and scaled: %.1f ms\n", width, height,
                    baseline * 1e3);
        std::printf("  %-18s %10s %8s %10s %8s\n", "picture", "cold", "ratio", "warm", "ratio");
        double worst = 0;
        for (int index = 0; index < DemoPictureCount(); ++index) {
            TempDir cache;
            const double cold = FirstPicture(cache.Path(), index, width, height);
            const double warm = FirstPicture(cache.Path(), index, width, height);
            worst = std::max(worst, cold);
            std::printf("  %-18s %10.1f %8.1f %10.1f %8.1f\n", DemoPictureName(index), cold * 1e3,
                        cold / baseline, warm * 1e3, warm / baseline);
        }
        std::printf("  slowest first picture: %.1f ms\n", worst * 1e3);
    }
    return 0;
}
