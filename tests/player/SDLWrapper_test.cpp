/*
 * Puts hand-made SDL events on SDL's own queue and reads them back through SD_GetEvent to check
 * the Qinput each one gives. The fixture's screen keeps the origin that mouse moves are measured
 * from, so the order of events within a test matters. Other tests follow pixels from the index
 * surface to the output, and cover the lock rule and a failing video start.
 */
#include "DummyScreen.h"
#include "framework/runtime/Basic.h"
#include "player/SDL.h"

#include <vector>

namespace {

using SDLWrapper = DummyScreen;

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = Uint16(x);
    e.motion.y = Uint16(y);
    return e;
}

// Key and Button start at -1 because 0 is a real button number, the left one: a field left
// untouched can be told from one that was set.
Qinput Poll(Qscreen& screen = DummyScreen::screen) {
    Qinput input{};
    input.Key = -1;
    input.Button = -1;
    bool result = SD_GetEvent(screen, input);
    EXPECT_EQ(result, input.Any);
    return input;
}

TEST_F(SDLWrapper, MouseMovesCountFromTheFirstPositionSeen) {
    struct Step {
        int x, y;
        bool moved;
    };
    // The first event only records the origin, whatever its distance from anything.
    const Step steps[] = {{100, 100, false}, {132, 100, false}, {133, 100, true}, {100, 67, true},
                          {120, 120, false}, {68, 132, false},  {100, 133, true}};
    // The limit is 32 pixels on each axis by itself: 133 is 33 from the origin and counts, while
    // (68, 132) is off by 32 on both axes and does not. A reported move leaves the origin alone,
    // or (120, 120) after (100, 67) would count.
    for (const Step& s : steps) {
        SDL_Event e = Motion(s.x, s.y);
        SDL_PushEvent(&e);
        Qinput input = Poll();
        EXPECT_EQ(input.Moved, s.moved) << s.x << "," << s.y;
        EXPECT_EQ(input.Any, s.moved);
    }
    EXPECT_EQ(screen.FirstX, 100);
    EXPECT_EQ(screen.FirstY, 100);
}

TEST_F(SDLWrapper, KeysButtonsAndCloseRequests) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_UP;
    SDL_PushEvent(&key);
    Qinput input = Poll();
    EXPECT_TRUE(input.Any && input.KeyDown);
    EXPECT_EQ(input.Key, KeyUp);

    // A close request arrives as a press of Escape.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    input = Poll();
    EXPECT_TRUE(input.Any && input.KeyDown);
    EXPECT_EQ(input.Key, KeyEscape);

    // SDL 1.2 numbers middle 2 and right 3; here right is 1 and middle 2. The wheel gives the same
    // 0 as the left button.
    const std::pair<int, int32_t> buttons[] = {{SDL_BUTTON_LEFT, 0},
                                               {SDL_BUTTON_MIDDLE, 2},
                                               {SDL_BUTTON_RIGHT, 1},
                                               {SDL_BUTTON_WHEELUP, 0}};
    for (auto [sdl, ours] : buttons) {
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = Uint8(sdl);
        SDL_PushEvent(&press);
        input = Poll();
        EXPECT_TRUE(input.Any && input.ButtonDown);
        EXPECT_EQ(input.Button, ours) << sdl;
    }
}

TEST_F(SDLWrapper, ReleasesAndOtherEventsReportNothing) {
    for (Uint8 type : {Uint8(SDL_KEYUP), Uint8(SDL_MOUSEBUTTONUP), Uint8(SDL_ACTIVEEVENT)}) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
        Qinput input = Poll();
        EXPECT_FALSE(input.Any || input.KeyDown || input.ButtonDown || input.Moved);
        EXPECT_EQ(input.Key, -1); // left as it was
    }
    EXPECT_FALSE(Poll().Any); // nothing pending
}

TEST_F(SDLWrapper, ParkingTheCursorNeverCountsAsAMove) {
    SDL_Event e = Motion(10, 10);
    SDL_PushEvent(&e);
    Poll();
    // From the origin (10, 10) this jump is far beyond 32 pixels, and would read as a move if the
    // origin did not follow it.
    SD_ParkCursor(screen, 656, 496);
    EXPECT_FALSE(Poll().Any);
    // The parked position, as SDL clamps it to the screen, is the new origin: the user's own
    // moves count from there.
    EXPECT_EQ(screen.FirstX, 639);
    EXPECT_EQ(screen.FirstY, 479);
    e = Motion(639 - 32, 479);
    SDL_PushEvent(&e);
    EXPECT_FALSE(Poll().Any);
    e = Motion(639 - 33, 479);
    SDL_PushEvent(&e);
    EXPECT_TRUE(Poll().Moved);
}

TEST_F(SDLWrapper, IndexRowsReachTheOutputOnlyWhenUpdated) {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(SD_GetSurface(screen, pixels, pitch));
    EXPECT_EQ(pitch, 640);
    for (int32_t y = 10; y < 13; ++y)
        for (int32_t x = 0; x < 640; ++x)
            pixels[y * pitch + x] = uint8_t(x + y);
    SD_ReleaseSurface(screen);
    // The dummy driver knows no desktop size: the output is the index screen's, 1:1.
    ASSERT_EQ(screen.Surface->w, 640);
    ASSERT_EQ(screen.Surface->h, 480);
    const auto output = [](int32_t x, int32_t y) {
        return static_cast<uint8_t*>(screen.Surface->pixels)[y * screen.Surface->pitch + x];
    };
    EXPECT_EQ(output(5, 11), 0) << "written rows showed before their update";
    // A first row and a count: rows 10 to 12. Rows 9 and 13 are checked too, as they must stay 0.
    // Values wrap at 256, so x = 250 in row 10 holds 4.
    SD_UpdateRows(screen, 10, 3);
    for (int32_t y = 9; y < 14; ++y)
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(output(x, y), y >= 10 && y < 13 ? uint8_t(x + y) : 0) << x << "," << y;
}

TEST(SDLNeedsLock, FlagsAndOffsetDecide) {
    SDL_Surface surface{};
    EXPECT_FALSE(SD_NeedsLock(&surface));
    for (Uint32 flag : {Uint32(SDL_HWSURFACE), Uint32(SDL_ASYNCBLIT), Uint32(SDL_RLEACCEL)}) {
        surface.flags = flag;
        EXPECT_TRUE(SD_NeedsLock(&surface)) << flag;
    }
    surface.flags = SDL_FULLSCREEN | SDL_HWPALETTE | SDL_DOUBLEBUF;
    EXPECT_FALSE(SD_NeedsLock(&surface));
    // The flags set above need no lock, so the offset alone turns the answer.
    surface.offset = 640;
    EXPECT_TRUE(SD_NeedsLock(&surface));
}

TEST(SDLScreenInit, FailingVideoStartLeavesNoVideoUp) {
    // SDL reads the variable when video starts, so SD_Init still succeeds and the bad name fails
    // in SD_ScreenInit.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    Qscreen screen{};
    ASSERT_TRUE(SD_Init(screen));
    EXPECT_FALSE(SD_ScreenInit(screen, 640, 480, true, 8));
    EXPECT_FALSE(SD_LastError.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The environment is the whole process's: left set, the name would fail later video starts.
    unsetenv("SDL_VIDEODRIVER");
}

} // namespace
