#include "framework/runtime/Basic.h"
#include "player/RandomPick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Values worked out by hand from seed 0: seed := seed * 134775813 + 1, result := seed * n >> 32.
TEST(RandomGenerator, StepsAndScalesLikeTheReferenceSequence) {
    struct Draw {
        int32_t n;
        uint32_t seed;
        int32_t result;
    };
    const Draw draws[] = {{10, 1u, 0},
                          {100, 134775814u, 3},
                          {1000, 3698175007u, 861},
                          {7, 870078620u, 1},
                          {2147483647, 1172187917u, 586093958}};
    RandomSeed = 0;
    for (const Draw& d : draws) {
        EXPECT_EQ(RandomBelow(d.n), d.result) << "n=" << d.n;
        EXPECT_EQ(RandomSeed, d.seed) << "n=" << d.n;
    }
}

TEST(RandomGenerator, StateStepsTheSameWhateverTheRange) {
    for (int32_t n : {1, 2, 255, 2147483647}) {
        RandomSeed = 12345;
        int32_t value = RandomBelow(n);
        EXPECT_EQ(RandomSeed, 12345u * 134775813u + 1u);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, n);
        if (n == 1) {
            EXPECT_EQ(value, 0);
        }
    }
}

TEST(RandomGenerator, ClockSeedIsMillisecondsSinceMidnight) {
    RandomizeFromClock();
    EXPECT_LT(RandomSeed, 86400000u);
}

std::vector<int32_t> Picks(QrndPick& pick, int count) {
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(RndPickNext(pick));
    return out;
}

TEST(RandomPicker, EmptyPickerHasNothing) {
    QrndPick pick{};
    RndPickInit(pick, 0);
    EXPECT_EQ(RndPickNext(pick), NoValue);
    RndPickInit(pick, 3);
    RndPickClear(pick);
    EXPECT_EQ(RndPickNext(pick), NoValue);
}

TEST(RandomPicker, OnePictureIsPickedEveryTime) {
    QrndPick pick{};
    RndPickInit(pick, 1);
    for (int32_t i : Picks(pick, 5))
        EXPECT_EQ(i, 0);
    EXPECT_EQ(RndPickGetState(pick), "X");
}

TEST(RandomPicker, EveryCycleShowsAllOnceAndNeverRepeatsAcrossCycles) {
    for (int32_t count : {2, 3, 7}) {
        QrndPick pick{};
        RandomSeed = uint32_t(count);
        RndPickInit(pick, count);
        RndPickSetSeed(pick, 0);
        int32_t previous = -1;
        for (int cycle = 0; cycle < 20; ++cycle) {
            std::set<int32_t> seen;
            for (int32_t k = 0; k < count; ++k) {
                int32_t i = RndPickNext(pick);
                EXPECT_NE(i, previous) << "count " << count;
                seen.insert(i);
                previous = i;
            }
            EXPECT_EQ(int32_t(seen.size()), count) << "count " << count;
            EXPECT_EQ(RndPickGetState(pick), std::string(size_t(count), 'X'));
        }
    }
}

TEST(RandomPicker, SequenceDependsOnlyOnSeedAndMarks) {
    QrndPick a{}, b{};
    RndPickInit(a, 9);
    RndPickInit(b, 9);
    RndPickSetSeed(a, 4711);
    RndPickSetSeed(b, 4711);
    std::vector<int32_t> first, second;
    RandomSeed = 1;
    for (int i = 0; i < 9; ++i)
        first.push_back(RndPickNext(a));
    RandomSeed = 999;
    for (int i = 0; i < 9; ++i) {
        RandomBelow(1000); // other random choices of the show in between
        second.push_back(RndPickNext(b));
    }
    EXPECT_EQ(first, second);
}

TEST(RandomPicker, PickingLeavesTheGlobalGeneratorAlone) {
    QrndPick pick{};
    RndPickInit(pick, 5);
    RandomSeed = 77;
    RndPickNext(pick);
    RndPickNext(pick);
    EXPECT_EQ(RandomSeed, 77u);
}

TEST(RandomPicker, RestoredStatesOfAnyLength) {
    struct Case {
        int32_t count;
        std::string state;
        std::string marks;
    };
    const Case cases[] = {{4, "X", "X..."}, {4, "XXXXXX", "XXXX"}, {3, "XX.", "XX."},
                          {3, "", "..."},   {3, ".X?", ".X."},     {0, "XX", ""}};
    for (const Case& c : cases) {
        QrndPick pick{};
        RndPickInit(pick, c.count);
        RndPickSetState(pick, c.state);
        EXPECT_EQ(RndPickGetState(pick), c.marks) << "state " << c.state;
        EXPECT_EQ(pick.Last, -1);
    }
}

TEST(RandomPicker, RestoredProgressContinuesTheCycle) {
    QrndPick pick{};
    RndPickInit(pick, 3);
    RndPickSetState(pick, "XX.");
    RndPickSetSeed(pick, 0);
    EXPECT_EQ(RndPickNext(pick), 2);
    EXPECT_NE(RndPickNext(pick), 2); // a new cycle, not starting with the last picture
    EXPECT_EQ(std::count(pick.Marks.begin(), pick.Marks.end(), 'X'), 1);

    RndPickInit(pick, 4);
    RndPickSetState(pick, "XXXXXX");
    int32_t i = RndPickNext(pick);
    EXPECT_GE(i, 0);
    EXPECT_EQ(std::count(pick.Marks.begin(), pick.Marks.end(), 'X'), 1);
}

TEST(RandomPicker, RestoreThatLeavesOnlyTheLastPickLetsItThrough) {
    QrndPick pick{};
    RndPickInit(pick, 3);
    int32_t last = RndPickNext(pick);
    std::string state = "XXX";
    state[size_t(last)] = '.';
    RndPickSetState(pick, state);
    EXPECT_EQ(RndPickNext(pick), last);
}

} // namespace
