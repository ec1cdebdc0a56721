// Preview benchmark: what one paint of the preview costs, step by step, at the preview sizes a
// desktop uses, on the X server given by $DISPLAY (run it under Xvfb at 24 and at 8 bits).
//
// Each line prints milliseconds per call and the ratio of a memcpy of the drawn area's
// 24-bit bytes (timed in this run) to the step's time: 1.0 would be as fast as copying them.
//   Xvfb :7 -screen 0 1024x768x24 &  DISPLAY=:7 build/bench/bench/bench_preview [seconds]
#include "bench/BenchTiming.h"
#include "framework/image/ImgBlock.h"
#include "framework/image/ImgDevice.h"
#include "platform/XDisplay.h"
#include "saver/PreviewPicture.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void Report(const char* step, int32_t width, int32_t height, double seconds) {
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes);
    const double copy = TimeOf([&] { std::memcpy(to.data(), from.data(), bytes); });
    std::printf("%-34s %4d x %-4d %9.3f ms | memcpy %7.4f ms ratio %7.4f\n", step, width, height,
                seconds * 1000, copy * 1000, copy / seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) budgetSeconds = std::atof(argv[1]);
    if (!XdOpen()) {
        std::fprintf(stderr, "bench_preview: no X display (set DISPLAY, e.g. to an Xvfb)\n");
        return 1;
    }
    Display* display = XdConnection();
    const unsigned long root = RootWindow(display, DefaultScreen(display));
    std::printf("screen depth %d bits\n", DefaultDepth(display, DefaultScreen(display)));
    const int32_t sizes[][2] = {{152, 112}, {640, 480}};
    for (const auto& size : sizes) {
        const int32_t width = size[0];
        const int32_t height = size[1];
        const unsigned long window =
            XdCreateChild(root, 0, 0, width, height, "Bench", "bench_preview");
        XdcHandle dc = XdcForWindow(window);
        Qimage picture;
        ImgClear(picture);
        Report("ImgFromBlock", 160, 120, TimeOf([&] { ImgFromBlock(PreviewPicture, picture); }));
        Report("ImgFromBlock + ImgSmoothResize", width, height, TimeOf([&] {
                   ImgFromBlock(PreviewPicture, picture);
                   ImgSmoothResize(picture, picture, width, height);
               }));
        Report("ImgDraw (24-bit picture)", width, height,
               TimeOf([&] { ImgDraw(picture, dc, 0, 0); }));
        Report("whole paint", width, height, TimeOf([&] {
                   ImgFromBlock(PreviewPicture, picture);
                   ImgSmoothResize(picture, picture, width, height);
                   ImgDraw(picture, dc, 0, 0);
               }));
        ImgFree(picture);
        XdcFree(dc);
        XdDestroyWindow(window);
    }
    XdClose();
    return 0;
}
