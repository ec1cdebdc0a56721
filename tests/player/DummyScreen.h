// A fresh show object for tests of the units that draw, with its index screen open on a
// presenter: in memory by default (a 640 x 480 output, or the size a test sets before SetUp), or
// on SDL's dummy video driver where a test needs SDL itself (its event queue for the input
// unit).
#pragma once

#include "framework/pack/ShowPicture.h"
#include "player/MemoryPresenter.h"
#include "player/PlayerState.h"
#include "player/SdlPresenter.h"
#include "player/ShowScreen.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

class DummyScreen : public ::testing::Test {
  public:
    void SetUp() override {
        screen.Output = MakeOutput();
        ASSERT_TRUE(OpenScreen(show)) << screen.Error;
        InputReset(screen.Mouse);
        Clear();
    }
    void TearDown() override { CloseScreen(show); }

    uint8_t* Pixels() { return screen.Index.data(); }
    int32_t Pitch() const { return screen.Width; }
    uint8_t At(int32_t x, int32_t y) { return Pixels()[y * Pitch() + x]; }
    void Clear() { std::memset(Pixels(), 0, screen.Index.size()); }

  protected:
    virtual std::unique_ptr<Qpresenter> MakeOutput() {
        return std::make_unique<MemoryPresenter>(outWidth, outHeight);
    }

    int32_t outWidth = ShowWidth, outHeight = ShowHeight; // the memory output's size

    // Made once per test and never moved, as the player makes its own.
    std::unique_ptr<Qplayer> owned = std::make_unique<Qplayer>();
    Qplayer& show = *owned;
    Qscreen& screen = show.Screen;
};

// A fresh show on the screen, at the Home key's 17 ms a frame.
class DummyPlayer : public DummyScreen {
  public:
    void SetUp() override {
        DummyScreen::SetUp();
        show.FrameDelay = 17;
    }
};

// The same on SDL's dummy driver, for the tests that drive SDL's own calls.
class SdlDummyPlayer : public DummyPlayer {
  protected:
    std::unique_ptr<Qpresenter> MakeOutput() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        return std::make_unique<SdlPresenter>(false);
    }
};
