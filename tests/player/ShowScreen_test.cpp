/*
 * Drives the show's input handling with events pushed on SDL's queue, and checks what HandleInput
 * and ShowInterrupted do to FrameDelay and Quit. Both fields keep their values from one call to
 * the next, so a test clears Quit before it looks for another ending.
 */
#include "DummyScreen.h"
#include "player/PlayerState.h"
#include "player/ShowScreen.h"

#include "platform/QuitSignal.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

class InputTest : public SdlDummyPlayer {
  public:
    // SDL_PushEvent takes a non-const pointer; the copy lets events from const tables be pushed.
    static void Push(const SDL_Event& e) {
        SDL_Event copy = e;
        SDL_PushEvent(&copy);
    }
    static SDL_Event Key(SDLKey sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return e;
    }
};

TEST(SpeedStep, TenPercentButAtLeastOne) {
    // The percentage is cut, not rounded: 10% of 29 is 2.9 and gives 2. For 1 it would give 0 and
    // the key would do nothing, hence the floor of 1.
    EXPECT_EQ(SpeedStep(1, 10), 1);
    EXPECT_EQ(SpeedStep(17, 10), 1);
    EXPECT_EQ(SpeedStep(29, 10), 2);
    EXPECT_EQ(SpeedStep(1000, 10), 100);
}

TEST_F(InputTest, ArrowKeysChangeTheDelayWithinItsLimits) {
    struct Case {
        SDLKey key;
        int32_t before, after;
    };
    const Case cases[] = {{SDLK_UP, 1, 1},      {SDLK_DOWN, 1, 2},     {SDLK_DOWN, 1000, 1000},
                          {SDLK_UP, 1000, 900}, {SDLK_UP, 17, 16},     {SDLK_DOWN, 17, 18},
                          {SDLK_HOME, 40, 17},  {SDLK_HOME, 1000, 17}, {SDLK_DOWN, 995, 1000}};
    // Up shortens the delay, Down lengthens it and Home sets 17. The range is 1 to 1000: from 995
    // a step of 99 would reach 1094, and is held at 1000.
    for (const Case& c : cases) {
        show.FrameDelay = c.before;
        Push(Key(c.key));
        HandleInput(show);
        EXPECT_EQ(show.FrameDelay, c.after) << c.key << " from " << c.before;
        EXPECT_FALSE(show.Quit);
    }
}

TEST_F(InputTest, OtherKeysButtonsMovesAndCloseRequestsEndTheShow) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    const SDL_Event enders[] = {Key(SDLK_SPACE), Key(SDLK_ESCAPE), Key(SDLK_LEFT), quit, button};
    for (const SDL_Event& e : enders) {
        show.Quit = false;
        show.FrameDelay = 17;
        Push(e);
        HandleInput(show);
        EXPECT_TRUE(show.Quit) << int(e.type);
        EXPECT_EQ(show.FrameDelay, 17);
    }
    show.Quit = false;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 300;
    move.motion.y = 300;
    Push(move);
    HandleInput(show);
    EXPECT_FALSE(show.Quit);
    // 40 pixels from the origin that the first motion set, past the 32 allowed.
    move.motion.x = 340;
    Push(move);
    HandleInput(show);
    EXPECT_TRUE(show.Quit);
}

TEST_F(InputTest, OneEventPerPoll) {
    show.FrameDelay = 17;
    Push(Key(SDLK_DOWN));
    Push(Key(SDLK_SPACE));
    // Takes only Down; Space has to wait in the queue for the next call.
    HandleInput(show);
    EXPECT_EQ(show.FrameDelay, 18);
    EXPECT_FALSE(show.Quit);
    HandleInput(show);
    EXPECT_TRUE(show.Quit);
    show.Quit = false;
    HandleInput(show); // nothing pending
    EXPECT_FALSE(show.Quit);
}

// The loading asks ShowInterrupted between records: input and stop requests end the show as the
// show loop's poll would, and the speed keys only change the speed.
TEST_F(InputTest, InterruptionsWhileLoadingAreTheShowsOwn) {
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        bool quit;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"Down", {Key(SDLK_DOWN)}, false},
        {"a key", {Key(SDLK_a)}, true},
        {"a button", {button}, true},
    };
    // FrameDelay is not reset between cases: Down brings it to 18, and the key and button that
    // follow must leave it there.
    for (const Case& c : cases) {
        show.Quit = false;
        for (const SDL_Event& e : c.events)
            Push(e);
        // Past the pause between two looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(ShowCheckMs + 5));
        EXPECT_EQ(ShowInterrupted(show), c.quit) << c.name;
        EXPECT_EQ(show.Quit, c.quit) << c.name;
    }
    EXPECT_EQ(show.FrameDelay, 18) << "Down slowed the show";

    // A stop request counts at once, without waiting for the next look.
    show.Quit = false;
    // The handler has to be in place before the raise, or SIGTERM would end the test process.
    QuitSignalCatch();
    // With a look just made, the call right after the signal normally falls inside the pause.
    ASSERT_FALSE(ShowInterrupted(show));
    raise(SIGTERM);
    EXPECT_TRUE(ShowInterrupted(show));
    QuitSignalCatch(); // clears the request
    QuitSignalRelease();
}

} // namespace
