/*
 * Writes pack files to /tmp and checks how CacheLoad indexes them and how CacheNextPicture hands
 * out their pictures. A loading takes the records in file order, stops at the first one it refuses
 * and puts the reason in the trace, or in cache.Problem when it found no picture at all. A pick
 * then reads the chosen record from the file, so the pack has to stay in place between the two
 * calls. Tests that need a certain picture mark the others as shown with CacheRestorePicks after
 * the loading. A Qimage is cleared before its first use and freed after its last.
 */
#include "framework/runtime/Trace.h"
#include "framework/runtime/TrackedResources.h"
#include "player/PackIndex.h"
#include "player/RandomPick.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CacheTest : public ::testing::Test {
  public:
    QpackIndex cache;
    Qrandom random{};
    // The process id keeps test processes that run at the same time out of each other's pack.
    std::string pack = "/tmp/vorla-cache-" + std::to_string(getpid()) + ".dat";
    void TearDown() override {
        CacheFree(cache);
        std::remove(pack.c_str());
    }
    // 30000 x 30000 x 8 bits with one byte of pixel data: 25 bytes asking for 900 MB.
    static RawRecord Huge() {
        RawRecord r;
        r.width = r.height = 30000;
        r.pixels = {1};
        return r;
    }
    // One value fills the whole picture, so its first pixel tells which record was picked.
    static RawRecord Plain(uint8_t value) {
        return PatternRecord(640, 480, [value](int32_t, int32_t) { return value; });
    }
    // Every picture in pick order, by its first pixel.
    std::vector<int> FirstPixels(int count) {
        std::vector<int> out;
        Qimage picture;
        ImgClear(picture);
        // One Qimage serves all the picks and is freed once after them. A failed pick ends the
        // loop, so the result may be shorter than count.
        for (int i = 0; i < count; ++i) {
            if (!CacheNextPicture(cache, random, picture)) break;
            EXPECT_EQ(picture.width, 640);
            EXPECT_EQ(picture.height, 480);
            EXPECT_EQ(picture.bitsPerPixel, 8);
            out.push_back(picture.data[0]);
        }
        ImgFree(picture);
        return out;
    }
};

// The cache is loaded again without a CacheFree in between: each loading replaces the list of the
// one before, here with 3, then 1, then 0 pictures. CacheLoad is true only if at least one picture
// was found. In the second case the good third record is not counted, since loading does not go on
// past a refused one.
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
    const Case cases[] = {
        {"three and a bad header", {Plain(1), Plain(2), Plain(3), badHeader}, 3},
        {"empty pixel data", {Plain(1), noPixels, Plain(3)}, 1},
        {"empty file", {}, 0},
    };
    for (const Case& c : cases) {
        WritePack(pack, c.records);
        EXPECT_EQ(CacheLoad(cache, random, pack), c.count > 0) << c.name;
        EXPECT_EQ(CacheCount(cache), c.count) << c.name;
    }
    std::remove(pack.c_str());
    EXPECT_FALSE(CacheLoad(cache, random, pack));
    EXPECT_EQ(CacheCount(cache), 0);
}

TEST_F(CacheTest, ACutRecordIsDropped) {
    WritePack(pack, {Plain(1), Plain(2)});
    std::ifstream in(pack, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // A record takes 24 + 307200 bytes, so cutting 100 leaves the second header whole and its
    // pixels short. The temporary stream closes at the end of this statement, which puts the bytes
    // in the file before CacheLoad reads it.
    std::ofstream(pack, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 100);
    EXPECT_TRUE(CacheLoad(cache, random, pack));
    EXPECT_EQ(CacheCount(cache), 1);
}

TEST_F(CacheTest, PicturesAreBroughtToTheScreensSizeAndDepth) {
    // Doubling 320 columns to 640 puts the edge between source columns 159 and 160 at columns 319
    // and 320, the two pixels checked below.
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
    ASSERT_TRUE(CacheLoad(cache, random, pack));
    ASSERT_EQ(CacheCount(cache), 3);
    // One mark per record in file order: X is already shown, a dot is still to come. With one dot
    // left the random pick has a single choice.
    CacheRestorePicks(cache, random, ".XX");
    Qimage picture;
    ImgClear(picture);
    ASSERT_TRUE(
        CacheNextPicture(cache, random, picture)); // the only unshown one: the small picture
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.data[319], 10);
    EXPECT_EQ(picture.data[320], 200);
    EXPECT_EQ(picture.data[479 * 640 + 639], 200);
    // An 8-bit record without a palette gets the grey ramp.
    EXPECT_EQ(picture.palette[77][0], 77);
    EXPECT_EQ(picture.palette[77][2], 77);
    std::string marks;
    CacheGetPicks(cache, marks);
    EXPECT_EQ(marks, "XXX");
    ImgFree(picture);
    // Now only the 24-bit record is left to pick; it has to come out with 8 bits per pixel.
    CacheRestorePicks(cache, random, "X.X");
    ASSERT_TRUE(CacheNextPicture(cache, random, picture));
    EXPECT_EQ(picture.bitsPerPixel, 8);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.data[0], 255); // white stays the brightest grey
    ImgFree(picture);
}

TEST_F(CacheTest, PicksFollowTheSeedAndShowEachPictureOncePerCycle) {
    WritePack(pack, {Plain(0), Plain(1), Plain(2), Plain(3), Plain(4)});
    ASSERT_TRUE(CacheLoad(cache, random, pack));
    CacheRestorePicks(cache, random, "");
    CacheSetSeed(cache, 0);
    std::vector<int> first = FirstPixels(5);
    // A set drops duplicates, so a size of 5 means that no picture came twice in the five picks.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 5u);

    // Loading, marks and seed are set up again in the same order, so the second run starts from
    // the same state as the first.
    ASSERT_TRUE(CacheLoad(cache, random, pack));
    CacheRestorePicks(cache, random, "");
    CacheSetSeed(cache, 0);
    random.Seed = 12345; // the show's generator's state does not matter
    EXPECT_EQ(FirstPixels(5), first);
}

// Pictures are read when picked: the loading holds no picture, whatever the pack's size.
TEST_F(CacheTest, LoadingHoldsNoPictureAndReadsThePickedOne) {
    WritePack(pack, {Plain(7), Plain(8), Plain(9)});
    // Measured as a difference, so memory that is tracked already does not disturb the counts.
    const int32_t before = MemCount();
    ASSERT_TRUE(CacheLoad(cache, random, pack));
    EXPECT_EQ(CacheCount(cache), 3);
    EXPECT_EQ(MemCount(), before);
    CacheRestorePicks(cache, random, "X.X");
    Qimage picture;
    ImgClear(picture);
    ASSERT_TRUE(CacheNextPicture(cache, random, picture));
    EXPECT_EQ(picture.data[0], 8);
    EXPECT_EQ(MemCount(), before + 1) << "only the picture handed out";
    ImgFree(picture);
}

// More pictures than the tracked memory has handles.
TEST_F(CacheTest, TenThousandPicturesAreNoLimit) {
    const int32_t count = MemTableSize + 100;
    PackBytes bytes;
    for (int32_t i = 0; i < count; ++i)
        AppendRecord(bytes, SoundRecord(i, 1, 1));
    WriteBytes(pack, bytes);
    ASSERT_TRUE(CacheLoad(cache, random, pack));
    EXPECT_EQ(CacheCount(cache), count);
    // The marks are one short of the count. The last record has none and counts as not shown, so
    // the pick has to reach index count - 1, beyond MemTableSize. Its pixel is that index cut to a
    // byte.
    CacheRestorePicks(cache, random, std::string(size_t(count - 1), 'X'));
    Qimage picture;
    ImgClear(picture);
    ASSERT_TRUE(CacheNextPicture(cache, random, picture));
    EXPECT_EQ(picture.data[0], uint8_t(count - 1));
    ImgFree(picture);
}

// The trace names the record that ended the loading: where it starts and why it was refused.
TEST_F(CacheTest, TheRefusedRecordIsTracedWithItsOffsetAndReason) {
    struct Case {
        const char* name;
        RawRecord bad;
        const char* line;
    };
    const RawRecord huge = Huge();
    RawRecord cut = Plain(2);
    // One byte more than the 307200 that a 640 x 480 picture of 8 bits holds.
    cut.dataSize = 640 * 480 + 1;
    RawRecord noHeader = Plain(3);
    noHeader.headerSize = 20;
    const Case cases[] = {
        {"above the cap", huge,
         "refused: picture buffer above the 320 MiB limit of one record (30000 x 30000 x 8 "
         "bits, 1 bytes of pixels)"},
        {"pixel data beyond the buffer", cut, "refused: pixel data size outside"},
        {"header size 20", noHeader, "refused: header size is not 24"},
    };
    // The good first record takes 24 bytes of header and 307200 of pixels, so the refused one
    // starts at byte 307224.
    const std::string offset = std::to_string(24 + 640 * 480);
    for (const Case& c : cases) {
        // A new capture for each case, so the log searched holds no line of an earlier loading.
        TraceCapture trace;
        WritePack(pack, {Plain(1), c.bad});
        EXPECT_TRUE(CacheLoad(cache, random, pack)) << c.name;
        EXPECT_EQ(CacheCount(cache), 1) << c.name;
        // One picture was found, so the refusal goes to the trace alone and Problem stays empty.
        EXPECT_TRUE(cache.Problem.empty()) << c.name;
        const std::string log = trace.Raw();
        EXPECT_NE(log.find("Pack record at byte " + offset + " " + c.line), std::string::npos)
            << c.name << ":\n"
            << log;
    }
}

// Without a picture the cache says why, naming the file.
TEST_F(CacheTest, APackWithoutPicturesIsExplained) {
    TempDir folder;
    const std::string fifo = folder.File("fifo.dat");
    // Opening a FIFO for reading waits for a writer, and none comes here. The loading has to look
    // at the kind of file first, or this test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const RawRecord huge = Huge();
    struct Case {
        std::string path;
        std::vector<RawRecord> records; // written to the path unless it is not a plain file
        std::string says;
    };
    const Case cases[] = {
        {folder.File("missing.dat"), {}, "does not exist"},
        {folder.Path(), {}, "is not a regular file"},
        {fifo, {}, "is not a regular file"},
        {pack, {}, "is empty"},
        {pack, {huge}, "is damaged: the record at byte 0 is refused: picture buffer above"},
    };
    for (const Case& c : cases) {
        if (c.path == pack) WritePack(pack, c.records);
        EXPECT_FALSE(CacheLoad(cache, random, c.path)) << c.path;
        // rfind with position 0 matches only at the start, so the message has to begin with the
        // quoted path.
        EXPECT_EQ(cache.Problem.rfind("\"" + c.path + "\" " + c.says, 0), 0u)
            << c.path << ": " << cache.Problem;
    }
    // A loading that succeeds also clears the Problem left by the failed ones before it.
    WritePack(pack, {Plain(1)});
    ASSERT_TRUE(CacheLoad(cache, random, pack));
    EXPECT_EQ(cache.Problem, "");
}

// A loading asked to stop gives no picture and nothing to explain.
TEST_F(CacheTest, AnInterruptedLoadingStops) {
    WritePack(pack, {Plain(1), Plain(2), Plain(3)});
    // Static, so the lambdas below can count in it without a capture.
    static int asked;
    asked = 0;
    // The stop comes before the second record. The first had been accepted by then, yet the count
    // is 0: an interrupted loading keeps nothing.
    EXPECT_FALSE(CacheLoad(cache, random, pack, [] { return ++asked == 2; }));
    EXPECT_EQ(asked, 2) << "asked before each record until it said stop";
    EXPECT_EQ(CacheCount(cache), 0);
    EXPECT_EQ(cache.Problem, "");
    asked = 0;
    EXPECT_TRUE(CacheLoad(cache, random, pack, [] { return ++asked > 99; }));
    EXPECT_EQ(CacheCount(cache), 3);
}

// A record that can no longer be read when picked (the pack was cut under the show) is traced
// and the next pick shown instead.
TEST_F(CacheTest, ARecordThatFailsWhenPickedIsSkipped) {
    WritePack(pack, {Plain(1), Plain(2)});
    ASSERT_TRUE(CacheLoad(cache, random, pack));
    const PackBytes bytes = ReadAll(pack);
    // The file is cut after the loading, so the index still lists both records and the second
    // fails only when it is read.
    WriteBytes(pack, PackBytes(bytes.begin(), bytes.end() - 100));
    TraceCapture trace;
    // Only the second record is unshown, so it is tried first. When it fails, the pick falls back
    // to the first one although that is marked as shown.
    CacheRestorePicks(cache, random, "X.");
    Qimage picture;
    ImgClear(picture);
    ASSERT_TRUE(CacheNextPicture(cache, random, picture));
    EXPECT_EQ(picture.data[0], 1);
    EXPECT_NE(trace.Raw().find("Pack record at byte " + std::to_string(24 + 640 * 480) +
                               " refused: pixel data cut short"),
              std::string::npos)
        << trace.Raw();
    ImgFree(picture);
}

TEST_F(CacheTest, EmptyCacheGivesNoPicture) {
    Qimage picture;
    ImgClear(picture);
    EXPECT_FALSE(CacheNextPicture(cache, random, picture));
    EXPECT_EQ(picture.data, nullptr);
    // TearDown frees the cache once more, so CacheFree has to bear repeated calls.
    CacheFree(cache); // without a list: nothing to do
}

TEST_F(CacheTest, LoadingWritesThePictureCountToTheTrace) {
    std::string log = "/tmp/vorla-cache-" + std::to_string(getpid()) + ".log";
    std::remove(log.c_str());
    TraceSetFile(log);
    TraceStart("test");
    WritePack(pack, {Plain(1), Plain(2)});
    CacheLoad(cache, random, pack);
    std::remove(pack.c_str());
    CacheLoad(cache, random, pack);
    // The trace is stopped before its file is read back, so both loadings are looked for in a
    // finished log.
    TraceStop();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ImgCount=2"), std::string::npos);
    EXPECT_NE(text.str().find("ImgCount=0"), std::string::npos);
    std::remove(log.c_str());
}

} // namespace
