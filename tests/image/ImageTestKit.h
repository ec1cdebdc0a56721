// Small helpers for the image tests: pictures made in code, pixel access, a leak check.
#pragma once

#include "framework/image/ImgBasic.h"
#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every image test checks that it leaves the tracked memory as it found it.
class ImageTest : public ::testing::Test {
  protected:
    void SetUp() override { baseline_ = MemCount(); }
    void TearDown() override { EXPECT_EQ(MemCount(), baseline_) << "tracked blocks leaked"; }

  private:
    int32_t baseline_ = 0;
};

// A picture owned by the test, with pixel access; freed at the end of the scope.
struct TestPicture : QownedImage {
    TestPicture() = default;
    TestPicture(int32_t width, int32_t height, int32_t bitsPerPixel) {
        ImgAlloc(img, width, height, bitsPerPixel);
    }

    uint8_t* At(int32_t x, int32_t y) {
        return img.data + (int64_t{y} * img.width + x) * img.bytesPerPixel;
    }
    // The pixel's bytes as a little-endian number.
    uint32_t Get(int32_t x, int32_t y) {
        uint32_t v = 0;
        std::memcpy(&v, At(x, y), static_cast<size_t>(img.bytesPerPixel));
        return v;
    }
    void Set(int32_t x, int32_t y, uint32_t v) {
        std::memcpy(At(x, y), &v, static_cast<size_t>(img.bytesPerPixel));
    }
    void Fill(const std::function<uint32_t(int32_t, int32_t)>& f) {
        for (int32_t y = 0; y < img.height; ++y)
            for (int32_t x = 0; x < img.width; ++x)
                Set(x, y, f(x, y));
    }
    std::vector<uint8_t> Bytes() const { return {img.data, img.data + img.size}; }
};

// A pixel value that differs between nearby positions, masked to the picture's pixel size.
inline uint32_t PatternPixel(int32_t x, int32_t y, int32_t bytesPerPixel) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return bytesPerPixel >= 4 ? h : h & ((1u << (8 * bytesPerPixel)) - 1);
}

// Runs `work` and expects an GuardError with `message`.
inline void ExpectEMon(const std::function<void()>& work, const std::string& message) {
    try {
        work();
        ADD_FAILURE() << "no GuardError, expected \"" << message << "\"";
    } catch (const GuardError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}
