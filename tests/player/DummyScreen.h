// The show's index screen on SDL's dummy video driver, for tests of the units that draw, and
// the player's state record on it. On the dummy driver the output has the index screen's size.
#pragma once

#include "framework/pack/ShowPicture.h"
#include "player/MainShow.h"
#include "player/PlayerState.h"
#include "player/SdlPresenter.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

class DummyScreen : public ::testing::Test {
  public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        screen.Output = std::make_unique<SdlPresenter>(false);
        ASSERT_TRUE(OpenScreen()) << screen.Error;
        InputReset(screen.Mouse);
        Clear();
    }
    void TearDown() override { CloseScreen(); }

    // The player's own screen, so that the units drawing through Player see the same pixels.
    static inline Qscreen& screen = Player.Screen;

    static uint8_t* Pixels() { return screen.Index.data(); }
    static int32_t Pitch() { return ShowWidth; }
    static uint8_t At(int32_t x, int32_t y) { return Pixels()[y * Pitch() + x]; }
    static void Clear() { std::memset(Pixels(), 0, screen.Index.size()); }
};

// A fresh player state on the dummy screen, at the Home key's 17 ms a frame.
class DummyPlayer : public DummyScreen {
  public:
    void SetUp() override {
        // A fresh record first, made in place (its picture cannot be assigned): its screen is the
        // one DummyScreen then opens.
        std::destroy_at(&Player);
        std::construct_at(&Player);
        DummyScreen::SetUp();
        Player.FrameDelay = 17;
    }
};
