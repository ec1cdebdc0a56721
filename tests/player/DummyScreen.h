// A 640 x 480 x 8 screen on SDL's dummy video driver, for tests of the units that draw.
#pragma once

#include "player/SDLWrapper.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

class DummyScreen : public ::testing::Test {
  public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(SD_Init(screen));
        ASSERT_TRUE(SD_ScreenInit(screen, 640, 480, false, 8));
        SD_InputReset(screen);
        Clear();
    }
    void TearDown() override { SD_ScreenDone(); }

    static inline Qscreen screen{};

    static uint8_t* Pixels() { return static_cast<uint8_t*>(screen.Surface->pixels); }
    static int32_t Pitch() { return screen.Surface->pitch; }
    static uint8_t At(int32_t x, int32_t y) { return Pixels()[y * Pitch() + x]; }
    static void Clear() { std::memset(Pixels(), 0, size_t(Pitch()) * 480); }
};
