// The built-in pictures at any size: the full range, no flicker between neighbours, the same
// bytes on any number of threads, the frame's geometry, and a drawing that stops when asked.
#include "framework/demo/DemoPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

unsigned Processors() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<uint8_t> Draw(int index, int32_t width, int32_t height, unsigned threads) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    EXPECT_TRUE(DemoDraw(index, width, height, pixels.data(), {threads, {}}));
    return pixels;
}

// Under a moving palette, neighbouring pixels whose values differ by more than 16 flicker
// instead of flowing. Measured on every eighth row (horizontal neighbours) and every eighth
// column (vertical ones), at most 10% of the pairs of each picture may do so; and every picture
// that holds the whole frame spans the whole range. At the demo pack's size, landscape and
// portrait, wider and narrower than the frame.
TEST(DemoPictures, EveryPictureFlowsWithoutFlickerOverTheFullRangeAtEverySize) {
    constexpr int Step = 8, Flicker = 16;
    ASSERT_GE(DemoPictureCount(), 16);
    const struct {
        int32_t width, height;
        bool wholeFrame;
    } sizes[] = {{640, 480, true},
                 {1280, 720, true},
                 {2560, 1080, true},
                 {1080, 1920, true},
                 {600, 1000, false}};
    for (const auto& size : sizes) {
        const int32_t w = size.width, h = size.height;
        for (int i = 0; i < DemoPictureCount(); ++i) {
            SCOPED_TRACE(std::string(DemoPictureName(i)) + " at " + std::to_string(w) + " x " +
                         std::to_string(h));
            const std::vector<uint8_t> pixels = Draw(i, w, h, Processors());
            const auto at = [&](int x, int y) { return int(pixels[size_t(y) * w + size_t(x)]); };
            if (size.wholeFrame) {
                const auto [low, high] = std::minmax_element(pixels.begin(), pixels.end());
                EXPECT_EQ(*low, 0);
                EXPECT_EQ(*high, 255);
            }
            int across = 0, acrossPairs = 0, down = 0, downPairs = 0;
            for (int y = 0; y < h; y += Step)
                for (int x = 0; x + 1 < w; ++x, ++acrossPairs)
                    across += std::abs(at(x, y) - at(x + 1, y)) > Flicker;
            for (int x = 0; x < w; x += Step)
                for (int y = 0; y + 1 < h; ++y, ++downPairs)
                    down += std::abs(at(x, y) - at(x, y + 1)) > Flicker;
            EXPECT_LE(across * 10, acrossPairs) << across << " of " << acrossPairs << " across";
            EXPECT_LE(down * 10, downPairs) << down << " of " << downPairs << " down";
        }
    }
}

// The same bytes on every run, on one thread or many.
TEST(DemoPictures, TheSameBytesOnAnyNumberOfThreads) {
    for (int i = 0; i < DemoPictureCount(); ++i)
        for (const auto& [w, h] : {std::pair{640, 480}, std::pair{333, 201}})
            EXPECT_EQ(Draw(i, w, h, 1), Draw(i, w, h, 3)) << DemoPictureName(i) << " " << w;
}

int IndexOf(const std::string& name) {
    int index = 0;
    while (index < DemoPictureCount() && DemoPictureName(index) != name)
        ++index;
    return index;
}

// A smaller picture is the middle of the 640 x 480 one, cut out: the same bytes.
TEST(DemoPictures, ASmallerPictureIsTheMiddleOfTheFrame) {
    for (int i = 0; i < DemoPictureCount(); ++i) {
        const std::vector<uint8_t> frame = Draw(i, 640, 480, Processors());
        for (const auto& [w, h] : {std::pair{320, 200}, std::pair{400, 300}}) {
            const std::vector<uint8_t> middle = Draw(i, w, h, Processors());
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differ += middle[size_t(y) * w + size_t(x)] !=
                              frame[size_t(y + (480 - h) / 2) * 640 + size_t(x + (640 - w) / 2)];
            EXPECT_EQ(differ, 0) << DemoPictureName(i) << " at " << w << " x " << h;
        }
    }
}

// A larger picture is the frame magnified: at twice the size, 2 x 2 pixels stand for one of the
// 640 x 480 picture. They sample the field a quarter of a frame pixel around its point, so they
// differ from it a little, most where the field turns fast (a spiral's centre).
TEST(DemoPictures, ALargerPictureIsTheFrameMagnified) {
    for (const char* name : {"plasma", "rings-two", "spiral", "marble", "julia"}) {
        const int index = IndexOf(name);
        ASSERT_LT(index, DemoPictureCount()) << name;
        const std::vector<uint8_t> frame = Draw(index, 640, 480, Processors());
        const std::vector<uint8_t> large = Draw(index, 1280, 960, Processors());
        double off = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const auto px = [&](int dx, int dy) {
                    return double(large[size_t(2 * y + dy) * 1280 + size_t(2 * x + dx)]);
                };
                const double block = (px(0, 0) + px(1, 0) + px(0, 1) + px(1, 1)) / 4;
                off += std::fabs(block - frame[size_t(y) * 640 + size_t(x)]);
            }
        EXPECT_LE(off / (640 * 480), 1.0) << name << ": values apart on average";
    }
}

TEST(DemoPictures, ADrawingEndsWhenAskedAndRefusesWhatIsOutOfRange) {
    std::vector<uint8_t> pixels(640 * 480, 7);
    int asked = 0;
    EXPECT_FALSE(DemoDraw(0, 640, 480, pixels.data(), {1, [&] { return ++asked > 10; }}));
    EXPECT_LE(asked, 12) << "rows were drawn after the stop";
    EXPECT_TRUE(DemoDraw(0, 640, 480, pixels.data(), {2, [] { return false; }}));
    EXPECT_FALSE(DemoDraw(-1, 640, 480, pixels.data()));
    EXPECT_FALSE(DemoDraw(DemoPictureCount(), 640, 480, pixels.data()));
    EXPECT_FALSE(DemoDraw(0, 0, 480, pixels.data()));
}

} // namespace
