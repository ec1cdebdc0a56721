/*
 * Writes picture packs to a temporary file, loads them through the cache's free functions and
 * checks how many pictures are kept, how they are converted and in what order they are picked. The
 * cache is state shared by the whole process, so the fixture empties it after each test. Tests of
 * picking first load a pack, then restore the marks of shown pictures, set the seed where order
 * matters, and only then draw. The caller clears a picture before the first draw and frees it
 * after the last.
 */
#include "framework/runtime/Trace.h"
#include "player/LocalCache.h"
#include "player/RandomPick.h"
#include "tests/support/PackFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

class CacheTest : public ::testing::Test {
  public:
    // The process id keeps test processes running side by side from overwriting each other's pack.
    std::string pack = "/tmp/vorla-cache-" + std::to_string(getpid()) + ".dat";
    void TearDown() override {
        CacheFree();
        std::remove(pack.c_str());
    }
    static RawRecord Plain(uint8_t value) {
        return PatternRecord(640, 480, [value](int32_t, int32_t) { return value; });
    }
    // Every picture in pick order, by its first pixel.
    static std::vector<int> FirstPixels(int count) {
        std::vector<int> out;
        Qimage picture;
        ImgClear(picture);
        for (int i = 0; i < count; ++i) {
            // Stopping at a failed draw leaves the list short, so the caller's comparison fails
            // instead of a missing picture being read.
            if (!CacheNextPicture(picture)) break;
            EXPECT_EQ(picture.width, 640);
            EXPECT_EQ(picture.height, 480);
            EXPECT_EQ(picture.bitsPerPixel, 8);
            // Plain fills a picture with one value, so its first pixel tells which record it came
            // from.
            out.push_back(picture.data[0]);
        }
        ImgFree(picture);
        return out;
    }
};

TEST_F(CacheTest, ABadRecordEndsLoadingAndKeepsThePicturesBefore) {
    struct Case {
        const char* name;
        std::vector<RawRecord> records;
        int32_t count;
    };
    RawRecord badHeader = Plain(9);
    badHeader.headerSize = 20;
    RawRecord noPixels = Plain(9);
    noPixels.pixels.clear();
    // In the second case the valid Plain(3) is not counted: loading stops at the bad record and
    // does not skip over it.
    const Case cases[] = {
        {"three and a bad header", {Plain(1), Plain(2), Plain(3), badHeader}, 3},
        {"empty pixel data", {Plain(1), noPixels, Plain(3)}, 1},
        {"empty file", {}, 0},
    };
    // Nothing is freed between cases, so the counts 3, 1, 0 also show that a load replaces the
    // pictures of the one before.
    for (const Case& c : cases) {
        WritePack(pack, c.records);
        EXPECT_EQ(CacheLoad(pack), c.count > 0) << c.name;
        EXPECT_EQ(CacheCount(), c.count) << c.name;
    }
    std::remove(pack.c_str());
    EXPECT_FALSE(CacheLoad(pack));
    EXPECT_EQ(CacheCount(), 0);
}

TEST_F(CacheTest, ACutRecordIsDropped) {
    WritePack(pack, {Plain(1), Plain(2)});
    std::ifstream in(pack, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // 100 bytes are far fewer than the 307200 pixels of one picture, so only the second record is
    // incomplete.
    std::ofstream(pack, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 100);
    EXPECT_TRUE(CacheLoad(pack));
    EXPECT_EQ(CacheCount(), 1);
}

TEST_F(CacheTest, PicturesAreBroughtToTheScreensSizeAndDepth) {
    RawRecord small =
        PatternRecord(320, 240, [](int32_t x, int32_t) { return x < 160 ? 10 : 200; });
    RawRecord colour;
    colour.width = 4;
    colour.height = 2;
    colour.bitsPerPixel = 24;
    for (int i = 0; i < 8; ++i)
        colour.pixels.insert(colour.pixels.end(), {255, 255, 255});
    RawRecord noPalette = Plain(5);
    WritePack(pack, {small, colour, noPalette});
    ASSERT_TRUE(CacheLoad(pack));
    ASSERT_EQ(CacheCount(), 3);
    // One mark per picture in pack order, X for shown: with a single picture left, the draw does
    // not depend on the seed.
    CacheRestorePicks(".XX");
    Qimage picture;
    ImgClear(picture);
    ASSERT_TRUE(CacheNextPicture(picture)); // the only unshown one: the small picture
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    // Width 320 doubles to 640, so the edge at x = 160 moves to 320: pixel 319 is still 10 and 320
    // is already 200, with no blending between.
    EXPECT_EQ(picture.data[319], 10);
    EXPECT_EQ(picture.data[320], 200);
    EXPECT_EQ(picture.data[479 * 640 + 639], 200);
    // An 8-bit record without a palette gets the grey ramp.
    EXPECT_EQ(picture.palette[77][0], 77);
    EXPECT_EQ(picture.palette[77][2], 77);
    std::string marks;
    CacheGetPicks(marks);
    EXPECT_EQ(marks, "XXX");
    ImgFree(picture);
    CacheRestorePicks("X.X");
    ASSERT_TRUE(CacheNextPicture(picture));
    EXPECT_EQ(picture.bitsPerPixel, 8);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.data[0], 255); // white stays the brightest grey
    ImgFree(picture);
}

TEST_F(CacheTest, PicksFollowTheSeedAndShowEachPictureOncePerCycle) {
    WritePack(pack, {Plain(0), Plain(1), Plain(2), Plain(3), Plain(4)});
    ASSERT_TRUE(CacheLoad(pack));
    CacheRestorePicks("");
    CacheSetSeed(0);
    std::vector<int> first = FirstPixels(5);
    // Five different values in five draws mean that no picture was repeated.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 5u);

    // The same pack, marks and seed as in the first run, so that RandomSeed is the only thing
    // changed on purpose.
    ASSERT_TRUE(CacheLoad(pack));
    CacheRestorePicks("");
    CacheSetSeed(0);
    RandomSeed = 12345; // the global generator's state does not matter
    EXPECT_EQ(FirstPixels(5), first);
}

TEST_F(CacheTest, EmptyCacheGivesNoPicture) {
    Qimage picture;
    ImgClear(picture);
    EXPECT_FALSE(CacheNextPicture(picture));
    // A failed draw leaves the cleared picture without data, so there is nothing to free.
    EXPECT_EQ(picture.data, nullptr);
    CacheFree(); // without a list: nothing to do
}

TEST_F(CacheTest, LoadingWritesThePictureCountToTheTrace) {
    std::string log = "/tmp/vorla-cache-" + std::to_string(getpid()) + ".log";
    // A leftover log of the same name could otherwise satisfy the searches below.
    std::remove(log.c_str());
    TraceSetFile(log);
    TraceStart("test");
    WritePack(pack, {Plain(1), Plain(2)});
    CacheLoad(pack);
    // With the pack gone the second load fails, and it must still write its count, 0.
    std::remove(pack.c_str());
    CacheLoad(pack);
    TraceStop();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ImgCount=2"), std::string::npos);
    EXPECT_NE(text.str().find("ImgCount=0"), std::string::npos);
    std::remove(log.c_str());
}

} // namespace
