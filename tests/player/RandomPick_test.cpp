/*
 * Checks a linear congruential generator and a picker that draws indices from it without repeats
 * until a cycle is complete. The tests share one generator, and those that need a certain state
 * set its seed first. A picker is initialised with a count, may then be given a seed or restored
 * marks, and marks an index with X on each pick. The marks stay full until the pick after the last
 * one starts a new cycle.
 */
#include "framework/runtime/TrackedResources.h"
#include "player/RandomPick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The generator a show would share with its picker.
Qrandom shared{};

// Values worked out by hand from seed 0: seed := seed * 134775813 + 1, result := seed * n >> 32.
TEST(RandomGenerator, StepsAndScalesLikeTheReferenceSequence) {
    struct Draw {
        int32_t n;
        uint32_t seed;
        int32_t result;
    };
    // The seeds run on from row to row, so the order matters. Row two: 1 * 134775813 + 1 =
    // 134775814, and 134775814 * 100 / 2^32 is about 3.14, cut to 3.
    const Draw draws[] = {{10, 1u, 0},
                          {100, 134775814u, 3},
                          {1000, 3698175007u, 861},
                          {7, 870078620u, 1},
                          {2147483647, 1172187917u, 586093958}};
    shared.Seed = 0;
    for (const Draw& d : draws) {
        EXPECT_EQ(RandomBelow(shared, d.n), d.result) << "n=" << d.n;
        EXPECT_EQ(shared.Seed, d.seed) << "n=" << d.n;
    }
}

TEST(RandomGenerator, StateStepsTheSameWhateverTheRange) {
    for (int32_t n : {1, 2, 255, 2147483647}) {
        shared.Seed = 12345;
        int32_t value = RandomBelow(shared, n);
        // The unsigned product wraps modulo 2^32, as the generator's step must; n plays no part in
        // it.
        EXPECT_EQ(shared.Seed, 12345u * 134775813u + 1u);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, n);
        // A 32-bit seed times 1, shifted right by 32, leaves nothing.
        if (n == 1) {
            EXPECT_EQ(value, 0);
        }
    }
}

TEST(RandomGenerator, ClockSeedIsMillisecondsSinceMidnight) {
    RandomizeFromClock(shared);
    // A day has 24 * 60 * 60 * 1000 = 86400000 milliseconds, so the largest seed is one less.
    EXPECT_LT(shared.Seed, 86400000u);
}

std::vector<int32_t> Picks(QrndPick& pick, int count) {
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(RndPickNext(pick, shared));
    return out;
}

TEST(RandomPicker, EmptyPickerHasNothing) {
    QrndPick pick{};
    RndPickInit(pick, 0, shared);
    EXPECT_EQ(RndPickNext(pick, shared), NoValue);
    RndPickInit(pick, 3, shared);
    RndPickClear(pick);
    EXPECT_EQ(RndPickNext(pick, shared), NoValue);
}

// With a single picture the rule against repeats across cycles has to give way, or the second pick
// would find nothing.
TEST(RandomPicker, OnePictureIsPickedEveryTime) {
    QrndPick pick{};
    RndPickInit(pick, 1, shared);
    for (int32_t i : Picks(pick, 5))
        EXPECT_EQ(i, 0);
    EXPECT_EQ(RndPickGetState(pick), "X");
}

TEST(RandomPicker, EveryCycleShowsAllOnceAndNeverRepeatsAcrossCycles) {
    for (int32_t count : {2, 3, 7}) {
        QrndPick pick{};
        shared.Seed = uint32_t(count);
        RndPickInit(pick, count, shared);
        RndPickSetSeed(pick, 0);
        // No index is -1, so the first pick passes; kept outside the cycle loop, it also compares
        // each cycle's first pick with the last one before it.
        int32_t previous = -1;
        for (int cycle = 0; cycle < 20; ++cycle) {
            std::set<int32_t> seen;
            for (int32_t k = 0; k < count; ++k) {
                int32_t i = RndPickNext(pick, shared);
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
    RndPickInit(a, 9, shared);
    RndPickInit(b, 9, shared);
    RndPickSetSeed(a, 4711);
    RndPickSetSeed(b, 4711);
    std::vector<int32_t> first, second;
    // The shared generator starts differently for each picker and moves between the second one's
    // picks; equal results show that neither matters.
    shared.Seed = 1;
    for (int i = 0; i < 9; ++i)
        first.push_back(RndPickNext(a, shared));
    shared.Seed = 999;
    for (int i = 0; i < 9; ++i) {
        RandomBelow(shared, 1000); // other random choices of the show in between
        second.push_back(RndPickNext(b, shared));
    }
    EXPECT_EQ(first, second);
}

TEST(RandomPicker, PickingLeavesTheGlobalGeneratorAlone) {
    QrndPick pick{};
    RndPickInit(pick, 5, shared);
    // Set after RndPickInit, which is handed the generator too, so that only the picks are
    // measured.
    shared.Seed = 77;
    RndPickNext(pick, shared);
    RndPickNext(pick, shared);
    EXPECT_EQ(shared.Seed, 77u);
}

TEST(RandomPicker, RestoredStatesOfAnyLength) {
    struct Case {
        int32_t count;
        std::string state;
        std::string marks;
    };
    // Short states are filled up with unmarked places, long ones cut to the count, and a character
    // other than X counts as unmarked.
    const Case cases[] = {{4, "X", "X..."}, {4, "XXXXXX", "XXXX"}, {3, "XX.", "XX."},
                          {3, "", "..."},   {3, ".X?", ".X."},     {0, "XX", ""}};
    for (const Case& c : cases) {
        QrndPick pick{};
        RndPickInit(pick, c.count, shared);
        RndPickSetState(pick, c.state, shared);
        EXPECT_EQ(RndPickGetState(pick), c.marks) << "state " << c.state;
        EXPECT_EQ(pick.Last, -1);
    }
}

TEST(RandomPicker, RestoredProgressContinuesTheCycle) {
    QrndPick pick{};
    RndPickInit(pick, 3, shared);
    RndPickSetState(pick, "XX.", shared);
    RndPickSetSeed(pick, 0);
    // Only index 2 is unmarked, so the seed cannot change this pick.
    EXPECT_EQ(RndPickNext(pick, shared), 2);
    EXPECT_NE(RndPickNext(pick, shared), 2); // a new cycle, not starting with the last picture
    EXPECT_EQ(std::count(pick.Marks.begin(), pick.Marks.end(), 'X'), 1);

    RndPickInit(pick, 4, shared);
    RndPickSetState(pick, "XXXXXX", shared);
    int32_t i = RndPickNext(pick, shared);
    EXPECT_GE(i, 0);
    // A state restored as full starts a new cycle at the next pick, leaving just that pick marked.
    EXPECT_EQ(std::count(pick.Marks.begin(), pick.Marks.end(), 'X'), 1);
}

TEST(RandomPicker, RestoreThatLeavesOnlyTheLastPickLetsItThrough) {
    QrndPick pick{};
    RndPickInit(pick, 3, shared);
    int32_t last = RndPickNext(pick, shared);
    std::string state = "XXX";
    // If the first pick was 1, the state becomes "X.X": the one free index is also the last shown,
    // and finishing the cycle outranks avoiding the repeat.
    state[size_t(last)] = '.';
    RndPickSetState(pick, state, shared);
    EXPECT_EQ(RndPickNext(pick, shared), last);
}

} // namespace
