// The show's screen on SDL's dummy video driver, for tests of the units that draw, and the
// player's state record on it.
#pragma once

#include "framework/pack/ShowPicture.h"
#include "player/PlayerState.h"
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
        ASSERT_TRUE(SD_ScreenInit(screen, ShowWidth, ShowHeight, false, ShowBits));
        SD_InputReset(screen);
        Clear();
    }
    void TearDown() override { SD_ScreenDone(); }

    static inline Qscreen screen{};

    static uint8_t* Pixels() { return static_cast<uint8_t*>(screen.Surface->pixels); }
    static int32_t Pitch() { return screen.Surface->pitch; }
    static uint8_t At(int32_t x, int32_t y) { return Pixels()[y * Pitch() + x]; }
    static void Clear() { std::memset(Pixels(), 0, size_t(Pitch()) * ShowHeight); }
};

// A fresh player state on the dummy screen, at the Home key's 17 ms a frame.
class DummyPlayer : public DummyScreen {
  public:
    void SetUp() override {
        DummyScreen::SetUp();
        Player = Qplayer{};
        Player.Screen = screen;
        Player.FrameDelay = 17;
    }
};
