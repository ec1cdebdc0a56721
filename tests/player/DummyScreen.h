// A 640 x 480 x 8 screen on SDL's dummy video driver, for tests of the units that draw. The
// units draw into the index screen; on the dummy driver the output has the same size.
#pragma once

#include "player/MainUnit.h"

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

    // The player's own screen, so that the units drawing through Player see the same pixels.
    static inline Qscreen& screen = Player.Screen;

    static uint8_t* Pixels() { return screen.Index.data(); }
    static int32_t Pitch() { return screen.Width; }
    static uint8_t At(int32_t x, int32_t y) { return Pixels()[y * Pitch() + x]; }
    static void Clear() { std::memset(Pixels(), 0, screen.Index.size()); }
};
