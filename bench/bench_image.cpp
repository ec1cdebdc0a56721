// Image library benchmark: resampling and depth conversion at the sizes the programs use.
//
// For each operation it prints milliseconds per call, destination megapixels per second, and
// the ratio of a memcpy of the same number of destination bytes (timed in this run) to the
// operation's time: 1.0 would be as fast as copying the result into place.
//   build/bench/bench/bench_image [seconds per case, default 0.5]
#include "bench/BenchTiming.h"
#include "framework/image/ImgBasic.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// memcpy of `bytes` between the same two buffers, which stay in the cache between calls.
double MemcpyTime(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    return TimeOf([&] {
        std::memcpy(to.data(), from.data(), bytes);
        asm volatile("" : : "r"(to.data()) : "memory"); // keep the copy
    });
}

// memcpy of `bytes` at offsets walking through 2 x 96 MB, so that each copy meets memory the
// cache no longer holds, as a freshly loaded picture does.
double ColdMemcpyTime(size_t bytes) {
    const size_t arena = size_t{96} << 20;
    std::vector<uint8_t> from(arena, 1), to(arena, 0);
    size_t offset = 0;
    return TimeOf([&] {
        if (offset + bytes > arena) offset = 0;
        std::memcpy(to.data() + offset, from.data() + offset, bytes);
        asm volatile("" : : "r"(to.data()) : "memory");
        offset += bytes;
    });
}

void FillPattern(Qimage& img) {
    uint32_t state = 12345;
    for (int32_t i = 0; i < img.size; ++i) {
        state = state * 1664525u + 1013904223u;
        img.data[i] = static_cast<uint8_t>(state >> 24);
    }
    for (int32_t i = 0; i < 256; ++i) {
        img.palette[i][0] = static_cast<uint8_t>(i);
        img.palette[i][1] = static_cast<uint8_t>(255 - i);
        img.palette[i][2] = static_cast<uint8_t>(i * 3);
    }
}

struct Case {
    std::string name;
    int32_t srcWidth, srcHeight, srcBits;
    int32_t dstWidth, dstHeight, dstBits;
    std::function<void(Qimage&, Qimage&)> run;
};

void Report(const Case& c) {
    Qimage src, dst;
    ImgClear(src);
    ImgClear(dst);
    ImgAlloc(src, c.srcWidth, c.srcHeight, c.srcBits);
    FillPattern(src);
    const double op = TimeOf([&] { c.run(src, dst); });
    const int64_t pixels = int64_t{c.dstWidth} * c.dstHeight;
    const size_t bytes = static_cast<size_t>(pixels) * static_cast<size_t>((c.dstBits + 7) / 8);
    const double copy = MemcpyTime(bytes);
    const double cold = ColdMemcpyTime(bytes);
    std::printf("%-46s %8.3f ms %7.1f Mpx/s | memcpy %7.3f ms ratio %6.3f | cold memcpy %7.3f ms "
                "ratio %6.3f\n",
                c.name.c_str(), op * 1e3, static_cast<double>(pixels) / op / 1e6, copy * 1e3,
                copy / op, cold * 1e3, cold / op);
    ImgFree(src);
    ImgFree(dst);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) budgetSeconds = std::atof(argv[1]);
    auto resize = [](int32_t w, int32_t h) {
        return [w, h](Qimage& s, Qimage& d) { ImgResize(s, d, w, h); };
    };
    auto smooth = [](int32_t w, int32_t h) {
        return [w, h](Qimage& s, Qimage& d) { ImgSmoothResize(s, d, w, h); };
    };
    const Case cases[] = {
        {"ImgResize 1024x768 -> 640x480, 8 bits", 1024, 768, 8, 640, 480, 8, resize(640, 480)},
        {"ImgResize 1024x768 -> 640x480, 24 bits", 1024, 768, 24, 640, 480, 24, resize(640, 480)},
        {"ImgResize 320x240 -> 640x480, 8 bits", 320, 240, 8, 640, 480, 8, resize(640, 480)},
        {"ImgResize 320x240 -> 640x480, 24 bits", 320, 240, 24, 640, 480, 24, resize(640, 480)},
        {"ImgConvert 640x480 24 -> 8 bits, grey", 640, 480, 24, 640, 480, 8,
         [](Qimage& s, Qimage& d) { ImgConvert(s, d, 8, ImgModeGrey); }},
        {"ImgConvert 640x480 8 -> 24 bits", 640, 480, 8, 640, 480, 24,
         [](Qimage& s, Qimage& d) { ImgConvert(s, d, 24); }},
        {"ImgSmoothResize 160x120 -> 152x112, 24 bits", 160, 120, 24, 152, 112, 24,
         smooth(152, 112)},
        {"ImgSmoothResize 640x480 -> 1920x1080, 24 bits", 640, 480, 24, 1920, 1080, 24,
         smooth(1920, 1080)},
    };
    std::printf("ratio = memcpy time of the destination bytes / operation time (1.0 = memcpy);\n"
                "memcpy repeats one copy in the cache, cold memcpy copies memory the cache "
                "does not hold\n");
    for (const Case& c : cases)
        Report(c);
    return 0;
}
