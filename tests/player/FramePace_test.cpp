// FramePace: ticks taken per frame on a clock the test sets, so that nothing depends on the
// machine's speed.
#include "player/FramePace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t Ms = 1000000; // nanoseconds

// The ticks of frames that begin at `starts`, at one delay.
std::vector<int32_t> Ticks(const std::vector<int64_t>& starts, int32_t delayMs) {
    QframePace pace{};
    std::vector<int32_t> ticks;
    for (const int64_t start : starts)
        ticks.push_back(PaceTicks(pace, start, delayMs));
    return ticks;
}

// Frames one refresh apart for `seconds`, from a clock reading that is not 0.
std::vector<int64_t> Refreshes(double seconds) {
    std::vector<int64_t> starts;
    for (int64_t at = 0; at <= int64_t(seconds * 1e9); at += RefreshNs)
        starts.push_back(5000 * Ms + at);
    return starts;
}

int64_t Sum(const std::vector<int32_t>& ticks) {
    int64_t sum = 0;
    for (const int32_t t : ticks)
        sum += t;
    return sum;
}

// Presented once per refresh, a show keeps its seconds: the ticks of one second are those due
// every `delay` ms from its start to its end, the Fast end's 1 ms as well as 16 ms; from 17 ms
// on, each frame is one tick, as ever.
TEST(FramePace, APacedSecondHoldsTheTicksOfItsDelay) {
    EXPECT_EQ(RefreshMs, 17);
    const struct {
        int32_t delayMs;
        bool paced;
        int64_t ticks; // taken by the 61 frames from 0 to 1 s, both ends included
    } cases[] = {{1, true, 1001}, {5, true, 201}, {16, true, 63}, {17, false, 61}, {40, false, 61}};
    for (const auto& c : cases) {
        EXPECT_EQ(PacedByRefresh(c.delayMs), c.paced) << c.delayMs;
        std::vector<int64_t> starts = Refreshes(0.99999);
        ASSERT_EQ(starts.size(), 60u);
        starts.push_back(starts.front() + 1000 * Ms);
        const std::vector<int32_t> ticks = Ticks(starts, c.delayMs);
        EXPECT_EQ(Sum(ticks), c.ticks) << c.delayMs << " ms";
        EXPECT_EQ(ticks.front(), 1) << "the first frame takes one tick";
    }
    // At 1 ms, every frame after the first takes the 16 or 17 ticks of its refresh.
    const std::vector<int32_t> fast = Ticks(Refreshes(0.5), 1);
    for (size_t i = 1; i < fast.size(); ++i)
        EXPECT_TRUE(fast[i] == 16 || fast[i] == 17) << i << ": " << fast[i];
}

// After a stall the show takes at most a tenth of a second at once and goes on from there;
// a frame that comes early still moves on; a change of speed takes effect at once.
TEST(FramePace, StallsEarlyFramesAndChangesOfSpeed) {
    QframePace pace{};
    EXPECT_EQ(PaceTicks(pace, 0, 1), 1);
    EXPECT_EQ(PaceTicks(pace, 3000 * Ms, 1), 100) << "a 3 s stall";
    EXPECT_EQ(PaceTicks(pace, 3000 * Ms + RefreshNs, 1), 16) << "nothing more of the stall";
    EXPECT_EQ(PaceTicks(pace, 3000 * Ms + RefreshNs, 1), 1) << "a frame woken early";
    // Up from 2 ms to 1 ms: the ticks already due stay, the next come 1 ms apart.
    QframePace changed{};
    EXPECT_EQ(PaceTicks(changed, 0, 2), 1);
    EXPECT_EQ(PaceTicks(changed, 20 * Ms, 2), 10);
    EXPECT_EQ(PaceTicks(changed, 30 * Ms, 1), 9);
    // Down to 17 ms and back: one tick a frame, then a fresh start at the fast speed.
    EXPECT_EQ(PaceTicks(changed, 1000 * Ms, 17), 1);
    EXPECT_FALSE(changed.Paced);
    EXPECT_EQ(PaceTicks(changed, 2000 * Ms, 1), 1);
    EXPECT_TRUE(changed.Paced);
    EXPECT_EQ(PaceTicks(changed, 2000 * Ms + RefreshNs, 1), 16);
}

} // namespace
