/*
 * Checks the palette animation, from the arithmetic on single channels and entries up to the whole
 * fade-out. PalInit sets a start palette, a target colour and the timing; each PalStep moves the
 * entries one place and lets the next blended colour in at one end. Once Step passes Length a new
 * target is drawn, and the old one becomes the colour to start from. All of this works on
 * show.Palette and draws from show.Random, so the tests set fields or seeds directly to reach a
 * certain state.
 */
#include "DummyScreen.h"
#include "player/FramePace.h"
#include "player/PlayerState.h"
#include "player/RandomPick.h"

#include <gtest/gtest.h>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

class PalAnimTest : public DummyPlayer {
  public:
    void SetUp() override {
        DummyPlayer::SetUp();
        // A fixed seed makes the random draws, and so the counts below, the same in every run.
        show.Random.Seed = 42;
    }
    // The entries are stored as blue, green, red; this turns them round.
    Rgb EntryOf(int32_t i) {
        const uint8_t* e = PalEntry(show.Palette.Colours, i);
        return {e[2], e[1], e[0]};
    }
};

// t counts thousandths of the way. From 255 to 0 at 999 the change is 254.745, cut to 254, which
// leaves 1; at 3 it is 0.765, cut to 0, so 255 stays. Beyond 1000 the result would leave the byte:
// 0 to 255 at 2000 gives 510, held at 255.
TEST(PalArithmetic, BlendChannelTruncatesAndClamps) {
    struct Case {
        int32_t from, to, t, expected;
    };
    const Case cases[] = {{10, 20, 500, 15}, {20, 10, 500, 15},   {0, 255, 1000, 255},
                          {0, 255, 0, 0},    {255, 0, 999, 1},    {0, 255, 3, 0},
                          {255, 0, 3, 255},  {0, 255, 2000, 255}, {255, 0, 1500, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BlendChannel(c.from, c.to, c.t), c.expected)
            << c.from << "->" << c.to << " t=" << c.t;
}

TEST(PalArithmetic, ShiftMovesOverlappingRunsAndZeroChecksItsRange) {
    Qpalette p{};
    for (int i = 0; i < 256; ++i)
        p[i][0] = uint8_t(i);
    // Source and target overlap, so the copy must not read entries it has already overwritten:
    // going up from entry 1 would spread its value over the whole run.
    PalShift(p, 1, 2, 255); // 1..254 -> 2..255
    EXPECT_EQ(p[1][0], 1);
    EXPECT_EQ(p[2][0], 1);
    EXPECT_EQ(p[255][0], 254);
    EXPECT_EQ(p[0][0], 0);
    for (int i = 0; i < 256; ++i)
        p[i][0] = uint8_t(i);
    // The opposite direction needs the opposite care. Entry 254 is read but not written, so its
    // value is then in both 253 and 254.
    PalShift(p, 2, 1, 254); // 2..254 -> 1..253
    EXPECT_EQ(p[1][0], 2);
    EXPECT_EQ(p[253][0], 254);
    EXPECT_EQ(p[254][0], 254);
    EXPECT_EQ(p[255][0], 255);

    // A reversed range, a negative start and an end past 255 each leave the palette alone; the
    // range is not trimmed to fit. Both ends are inclusive, as the call with 3 and 4 shows.
    PalZero(p, 10, 9);
    PalZero(p, -1, 3);
    PalZero(p, 250, 256);
    EXPECT_EQ(p[10][0], 11);
    EXPECT_EQ(p[1][0], 2);
    PalZero(p, 3, 4);
    EXPECT_EQ(p[3][0], 0);
    EXPECT_EQ(p[4][0], 0);
    EXPECT_EQ(p[5][0], 6);
}

TEST_F(PalAnimTest, InitStartsInDarkBluesAndGreens) {
    PalInit(show);
    const QpalAnim& pal = show.Palette;
    // The parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(EntryOf(0), (Rgb{0, 0, 0}));
    for (int i = 1; i < 256; ++i) {
        Rgb c = EntryOf(i);
        EXPECT_EQ(c.r, 0);
        EXPECT_LT(c.g, 20);
        EXPECT_LT(c.b, 40);
    }
    EXPECT_EQ(pal.Step, 0);
    EXPECT_EQ(pal.Length, 150);
    EXPECT_TRUE(pal.Active);
    EXPECT_LT(std::max({pal.ToRed, pal.ToGreen, pal.ToBlue}), 96);
}

TEST_F(PalAnimTest, FirstRunCyclesDownwardAndOtherRunsMostlyUpward) {
    show.FirstRun = true;
    for (int i = 0; i < 20; ++i) {
        PalInit(show);
        EXPECT_FALSE(show.Palette.Upward);
    }
    show.FirstRun = false;
    int upward = 0;
    for (int i = 0; i < 500; ++i) {
        PalInit(show);
        // Adds 1 for each upward draw; the bounds allow 70 to 90 percent of the 500.
        upward += show.Palette.Upward;
    }
    EXPECT_GT(upward, 350);
    EXPECT_LT(upward, 450);
}

TEST_F(PalAnimTest, RampMovesOnePlacePerFrameAndEntryZeroStaysBlack) {
    for (bool upward : {true, false}) {
        PalInit(show);
        QpalAnim& pal = show.Palette;
        pal.Upward = upward;
        pal.Step = 0;
        // With 10 steps from red 0 to 100, step 1 blends at 100 thousandths and gives red 10, a
        // colour easy to follow.
        pal.Length = 10;
        pal.Countdown = 1000;
        pal.FromRed = pal.FromGreen = pal.FromBlue = 0;
        pal.ToRed = 100;
        pal.ToGreen = pal.ToBlue = 0;
        PalStep(show); // step 0: black enters
        PalStep(show); // step 1: red 10 enters
        // New colours enter at entry 1 when moving up and at 255 when moving down; ten more steps
        // take the marker to 11 or 245.
        Rgb marker = upward ? EntryOf(1) : EntryOf(255);
        EXPECT_EQ(marker, (Rgb{10, 0, 0}));
        for (int i = 0; i < 10; ++i)
            PalStep(show);
        EXPECT_EQ(upward ? EntryOf(11) : EntryOf(245), marker);
        EXPECT_EQ(EntryOf(0), (Rgb{0, 0, 0}));
    }
}

TEST_F(PalAnimTest, TransitionEndsOnItsTargetThenRetargets) {
    PalInit(show);
    QpalAnim& pal = show.Palette;
    pal.Upward = true;
    // Copied now, because the retarget at the end overwrites the To fields.
    Rgb target{pal.ToRed, pal.ToGreen, pal.ToBlue};
    for (int i = 0; i <= 150; ++i)
        PalStep(show); // steps 0..150
    EXPECT_EQ(EntryOf(1), target);
    EXPECT_EQ(pal.Step, 151);
    PalStep(show); // Step > Length: a new target, timing drawn, step 1 of it
    // The new transition starts at step 1, since step 0 would repeat the old target that has just
    // been shown; the step made then leaves 2.
    EXPECT_EQ(pal.Step, 2);
    EXPECT_EQ((Rgb{pal.FromRed, pal.FromGreen, pal.FromBlue}), target);
}

TEST_F(PalAnimTest, ContrastTargetsFlipBrightness) {
    // k = 3..7 draws contrast; find seeds that give it for each previous colour.
    struct Case {
        Rgb previous;
        int low, high;
    };
    // The channel sums are 384 and 385, either side of the switch: the first counts as dark and
    // gets a bright target, the second gets a dark one.
    const Case cases[] = {{{128, 128, 128}, 128, 255}, {{129, 128, 128}, 0, 127}};
    for (const Case& c : cases) {
        int contrasts = 0;
        for (uint32_t seed = 1; seed < 400; ++seed) {
            QpalAnim& pal = show.Palette;
            pal.ToRed = c.previous.r;
            pal.ToGreen = c.previous.g;
            pal.ToBlue = c.previous.b;
            show.Random.Seed = seed;
            int32_t k = RandomBelow(show.Random, 12);
            if (k < 3 || k > 7) continue;
            // The draw above used up the seed. Setting it again makes PalRetarget draw the same k
            // first.
            show.Random.Seed = seed;
            PalRetarget(show);
            ++contrasts;
            for (int v : {pal.ToRed, pal.ToGreen, pal.ToBlue}) {
                EXPECT_GE(v, c.low);
                EXPECT_LE(v, c.high);
            }
        }
        // About 5 seeds in 12 pass the filter; this makes sure the checks in the loop really ran.
        EXPECT_GT(contrasts, 50);
    }
}

TEST_F(PalAnimTest, RetimeAtOneSecondFrames) {
    show.FrameDelay = 1000;
    for (int i = 0; i < 200; ++i) {
        PalRetime(show);
        // One second is a single frame here, so the minimum of 6 frames decides the length.
        EXPECT_EQ(show.Palette.Length, 6);
        EXPECT_GE(show.Palette.Countdown, 2);
        EXPECT_LE(show.Palette.Countdown, 10);
    }
    show.FrameDelay = 17;
    for (int i = 0; i < 200; ++i) {
        PalRetime(show);
        EXPECT_GE(show.Palette.Length, 6);
        EXPECT_LE(show.Palette.Length, 59); // 1000 ms in 17 ms frames
        // The timing is drawn in milliseconds and turned into frames: 2000 / 17 is about 118 and
        // 10000 / 17 about 588, the bounds of the countdown.
        EXPECT_GE(show.Palette.Countdown, 118);
        EXPECT_LE(show.Palette.Countdown, 588);
    }
}

TEST_F(PalAnimTest, FadeOutTakesTenPercentPerStepAndEndsBlack) {
    show.FrameDelay = 1;
    QpalAnim& pal = show.Palette;
    for (int i = 0; i < 768; ++i)
        pal.Colours.bytes[i] = 255;
    pal.Colours.bytes[0] = pal.Colours.bytes[1] = pal.Colours.bytes[2] = 0;
    pal.Upward = false;
    const int64_t start = MonotonicNs();
    PalFadeOut(show);
    // Even at the fastest speed the fade steps at most once per refresh of the screen: its 20
    // steps take at least 20 refreshes, however fast the machine.
    EXPECT_GE(MonotonicNs() - start, 20 * RefreshNs);
    // Downward: entries 2..254 move to 1..253 every step and black enters at 255, so 1..254
    // keep white, faded 20 times: 255, 229, 206, ... 28.
    for (int i : {1, 128, 253, 254})
        EXPECT_EQ(EntryOf(i), (Rgb{28, 28, 28})) << i;
    EXPECT_EQ(EntryOf(255), (Rgb{0, 0, 0}));
    EXPECT_EQ(EntryOf(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(320, 240), 0); // the screen was cleared
}

} // namespace
