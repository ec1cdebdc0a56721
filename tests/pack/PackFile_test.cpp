/*
 * Exercises the pack reader and writer on real files in a temporary folder: records are built in
 * memory, written out, read back and compared byte for byte. ReadPack runs a whole pass and keeps
 * what the visitor saw, so pictures, record starts and the stop reason can be checked after the
 * file is closed. ReaderCases pairs a file's records with the number that must be read and the
 * fault that must end the pass. MemCount is compared before and after to show that picture buffers
 * are released, so any copies a test holds must go out of scope first.
 */
#include "framework/pack/PackFile.h"

#include "framework/runtime/TrackedResources.h"
#include "tests/support/ChildRun.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <deque>

namespace {

// Everything a pack gave: copies of the pictures that were read whole (the pass frees its
// own after each record), where they started, and where and why the pass stopped.
struct PackResult {
    std::deque<QownedImage> pictures;
    std::vector<int64_t> starts;
    QpipeStop stop;
};

// The ASSERT here returns from this helper alone, so after a failed open the calling test carries
// on with an empty result and fails at its own checks.
void ReadPack(const std::string& path, PackResult& result, PipePass pass = PipePass::Read) {
    QpackFile file;
    ASSERT_TRUE(PipeOpen(file, path));
    result.stop = PipeEachRecord(file, pass, [&](const QpipeRecord& record) {
        // Indexes must run from 0 without gaps, in step with the number of starts gathered so far.
        EXPECT_EQ(record.index, int(result.starts.size()));
        result.starts.push_back(record.at);
        if (record.picture != nullptr) {
            // A deque builds the element in place and leaves the earlier ones where they are as it
            // grows, so no image that owns a buffer has to be copied or moved.
            Qimage& copy = result.pictures.emplace_back().img;
            ImgCopy(*record.picture, copy);
            copy.palette = record.picture->palette; // also where ImgCopy leaves it alone
        }
        // True asks for the next record, so the pass ends at a fault or at the end of the file and
        // not by choice of the visitor.
        return true;
    });
    PipeClose(file);
    EXPECT_EQ(result.stop.count, int(result.starts.size()));
}

PackBytes Pixels(const Qimage& p) {
    return PackBytes(p.data, p.data + p.size);
}

// The record is taken by value, so the shared A stays as it was and each case damages a copy of
// its own. The change is a plain function pointer, which means the lambdas passed here can't
// capture anything.
RawRecord With(RawRecord r, void (*change)(RawRecord&)) {
    change(r);
    return r;
}

struct ReaderCase {
    const char* name;
    std::vector<RawRecord> records;
    size_t cut; // bytes dropped from the end of the file
    // Records read whole before the stop. It is also the index in `records` of the refused one,
    // when there is one.
    size_t good;
    PipeFault stop;
};

// Three shapes and depths, so a mix-up between records shows in the comparison: B has 5 x 2 x 3 =
// 30 bytes of pixels and C has 3 x 3 x 2 = 18.
const RawRecord A = SoundRecord(1), B = SoundRecord(2, 5, 2, 24), C = SoundRecord(3, 3, 3, 16);
constexpr int64_t RecordA = 24 + 12; // bytes of record A

std::vector<ReaderCase> ReaderCases() {
    return {
        {"empty file", {}, 0, 0, PipeFault::PipeEnd},
        {"three good records", {A, B, C}, 0, 3, PipeFault::PipeEnd},
        {"three good then header size 20",
         {A, B, C, With(A, [](RawRecord& r) { r.headerSize = 20; })},
         0,
         3,
         PipeFault::BadHeaderSize},
        {"pixel data size 0",
         {A, With(A, [](RawRecord& r) { r.dataSize = 0; })},
         0,
         1,
         PipeFault::BadDataSize},
        {"cut in the pixel data", {A, B}, 7, 1, PipeFault::ShortPixels},
        {"cut in the palette",
         {A, With(A, [](RawRecord& r) { r.palette.assign(768, 9); })},
         12 + 10,
         1,
         PipeFault::ShortPalette},
        {"stray bytes after the last record",
         {A, With(A,
                  [](RawRecord& r) {
                      // Leaves a record that is nothing but its 24-byte header. Cutting 14 bytes
                      // from the file then leaves 10, too few for a header but too many for a
                      // regular end.
                      r.pixels.clear();
                      r.paletteSize = r.dataSize = 0;
                  })},
         14,
         1,
         PipeFault::ShortHeader},
        {"width 0", {With(A, [](RawRecord& r) { r.width = 0; })}, 0, 0, PipeFault::BadGeometry},
        {"width 30001",
         {With(A, [](RawRecord& r) { r.width = 30001; })},
         0,
         0,
         PipeFault::BadGeometry},
        {"negative height",
         {With(A, [](RawRecord& r) { r.height = -3; })},
         0,
         0,
         PipeFault::BadGeometry},
        {"12 bits per pixel",
         {With(A, [](RawRecord& r) { r.bitsPerPixel = 12; })},
         0,
         0,
         PipeFault::BadDepth},
        {"palette of 769 bytes",
         {With(A, [](RawRecord& r) { r.palette.assign(769, 1); })},
         0,
         0,
         PipeFault::BadPalette},
        {"negative palette size",
         {With(A, [](RawRecord& r) { r.paletteSize = -4; })},
         0,
         0,
         PipeFault::BadPalette},
        {"pixel data beyond the buffer",
         {With(A, [](RawRecord& r) { r.pixels.push_back(0); })},
         0,
         0,
         PipeFault::BadDataSize},
        {"pixel data size near the 32-bit limit",
         {With(A,
               [](RawRecord& r) {
                   // The buffer would take 900,000,000 bytes, which is over the cap as well, yet
                   // the expected fault is the data size: 2,147,483,647 bytes of pixels can't fit
                   // in that buffer.
                   r.width = r.height = 30000;
                   r.dataSize = 2147483647;
               })},
         0,
         0,
         PipeFault::BadDataSize},
        {"buffer beyond 32-bit sizes",
         {A, With(A,
                  [](RawRecord& r) {
                      // 30000 x 30000 x 3 is 2,700,000,000 bytes, more than a signed 32-bit size
                      // can hold. Computed in 32 bits it would wrap, and the size check would
                      // judge a wrong number.
                      r.width = r.height = 30000;
                      r.bitsPerPixel = 24;
                  })},
         0,
         1,
         PipeFault::TooLarge},
        // A few bytes must not make the reader take and clear 900 MB.
        {"30000 x 30000 x 8 with one byte of pixels",
         {A, With(A,
                  [](RawRecord& r) {
                      r.width = r.height = 30000;
                      r.pixels.assign(1, 1);
                  })},
         0,
         1,
         PipeFault::TooLarge},
    };
}

TEST(PackFile, ReadsGoodRecordsAndStopsAtTheFirstBadOne) {
    TempDir folder;
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.name);
        PackBytes bytes = MakePack(c.records);
        // The cut is made on the finished bytes, so the headers still promise the full length.
        // With {A, B} and a cut of 7, B announces 30 bytes of pixels and 23 are left.
        bytes.resize(bytes.size() - c.cut);
        const int32_t before = MemCount();
        {
            // This scope ends before the last MemCount check, because the copies held in `result`
            // count as live buffers until they are destroyed.
            PackResult result;
            ReadPack(WriteBytes(folder.File("case.dat"), bytes), result);
            EXPECT_EQ(result.stop.fault, c.stop);
            // Stops the test on a wrong count, since the loop below indexes both lists up to
            // `good`.
            ASSERT_EQ(result.pictures.size(), c.good);
            for (size_t i = 0; i < c.good; ++i) {
                const RawRecord& r = c.records[i];
                const Qimage& p = result.pictures[i].img;
                EXPECT_EQ(p.width, r.width);
                EXPECT_EQ(p.height, r.height);
                EXPECT_EQ(p.bitsPerPixel, r.bitsPerPixel);
                EXPECT_EQ(Pixels(p), r.pixels);
            }
            // The refused record starts right after the good ones.
            std::vector<int64_t> starts;
            int64_t start = 0;
            for (size_t i = 0; i < c.good; ++i) {
                starts.push_back(start);
                // A pack has no header of its own, so a record's length is that of a pack holding
                // it alone. For A, B and C the starts are 0, 36 and 90, and the file ends at 132.
                start += int64_t(MakePack({c.records[i]}).size());
            }
            EXPECT_EQ(result.starts, starts);
            // The stop names the start of the refused record, not the byte where reading broke
            // off. After a clean end it equals the file's length.
            EXPECT_EQ(result.stop.at, start);
            // The refused record, read on its own, leaves no buffer behind.
            QpackFile file;
            ASSERT_TRUE(PipeOpen(file, folder.File("case.dat")));
            ASSERT_TRUE(PipeSeek(file, start));
            QownedImage refused;
            int64_t at = 0;
            QpipeHeader header{};
            // A single read must give the same fault as the whole pass, also at the end of the
            // file, where it reports PipeEnd.
            EXPECT_EQ(PipeReadRecord(file, refused.img, at, header), c.stop);
            EXPECT_EQ(refused.img.data, nullptr);
            PipeClose(file);
            // The index finds the same records and stops at the same one for the same reason,
            // without taking any memory.
            const int32_t reading = MemCount();
            // The baseline is taken anew because the pictures in `result` are still alive here and
            // would make a comparison with `before` fail.
            PackResult index;
            ReadPack(folder.File("case.dat"), index, PipePass::Index);
            EXPECT_EQ(MemCount(), reading);
            EXPECT_TRUE(index.pictures.empty());
            EXPECT_EQ(index.starts, starts);
            EXPECT_EQ(index.stop.fault, c.stop);
            EXPECT_EQ(index.stop.at, start);
        }
        EXPECT_EQ(MemCount(), before) << "every buffer is released";
    }
}

// The pass ends at the record its visitor declines, holds one picture at a time and frees it
// also when the visitor fails.
TEST(PackFile, EachRecordStopsWhereTheVisitorSays) {
    TempDir folder;
    const std::string path = WriteBytes(folder.File("abc.dat"), MakePack({A, B, C}));
    const int32_t before = MemCount();
    QpackFile file;
    ASSERT_TRUE(PipeOpen(file, path));
    std::vector<int32_t> held;
    // The visitor accepts record 0 and declines record 1, so it runs twice and sees one live
    // buffer each time. A second buffer would mean that the first picture outlived its turn.
    const QpipeStop stop = PipeEachRecord(file, PipePass::Read, [&](const QpipeRecord& record) {
        held.push_back(MemCount() - before);
        return record.index < 1;
    });
    EXPECT_EQ(held, (std::vector<int32_t>{1, 1}));
    // The declined record isn't counted, and the stop points at its start, byte 36. Declining is
    // no fault, hence None.
    EXPECT_EQ(stop.count, 1);
    EXPECT_EQ(stop.fault, PipeFault::None);
    EXPECT_EQ(stop.at, RecordA);
    EXPECT_EQ(MemCount(), before);

    // The first pass ended partway through the file, so the throwing visitor needs the position
    // set back to get a record at all.
    ASSERT_TRUE(PipeSeek(file, 0));
    EXPECT_THROW(PipeEachRecord(file, PipePass::Read,
                                [](const QpipeRecord&) -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(MemCount(), before);
    PipeClose(file);
}

TEST(PackFile, SeekReturnsToAnIndexedRecord) {
    TempDir folder;
    const std::string path = WriteBytes(folder.File("abc.dat"), MakePack({A, B, C}));
    PackResult index;
    ReadPack(path, index, PipePass::Index);
    ASSERT_EQ(index.starts.size(), 3u);
    QpackFile file;
    ASSERT_TRUE(PipeOpen(file, path));
    // The order 2, 0, 1 jumps backwards as well as forwards, so a read that simply went on from
    // the last position would return the wrong pixels.
    for (size_t i : {size_t(2), size_t(0), size_t(1)}) {
        ASSERT_TRUE(PipeSeek(file, index.starts[i]));
        Qimage picture;
        ImgClear(picture);
        ASSERT_TRUE(PipeReadImage(file, picture)) << i;
        EXPECT_EQ(Pixels(picture), (i == 0 ? A : i == 1 ? B : C).pixels) << i;
        ImgFree(picture);
    }
    EXPECT_FALSE(PipeSeek(file, -1));
    PipeClose(file);
    EXPECT_FALSE(PipeSeek(file, 0)) << "a closed file";
}

// The cap on one record's buffer admits the largest 100-megapixel photos at 24 bits.
TEST(PackFile, RecordCapAdmitsA100MegapixelPhotoAndNoMore) {
    struct Case {
        int32_t width, height, bits;
        PipeFault fault;
    };
    // The cap works out at 16384 x 20480 = 335,544,320 bytes. It applies to the decoded buffer, so
    // depth matters as much as the number of pixels: 10000 x 10000 passes at 24 bits and fails at
    // 32.
    const Case cases[] = {
        {10000, 10000, 24, PipeFault::None},     // 300,000,000 bytes
        {11648, 8736, 24, PipeFault::None},      // 305,270,784 bytes
        {16384, 20480, 8, PipeFault::None},      // exactly the cap
        {16384, 20481, 8, PipeFault::TooLarge},  // one row above it
        {10000, 10000, 32, PipeFault::TooLarge}, // 400,000,000 bytes
        {30000, 30000, 8, PipeFault::TooLarge},
    };
    for (const Case& c : cases) {
        // Fields in order: header size, width, height, bits, palette size, data size. One byte of
        // data is enough to pass the check against 0, and as the header alone is judged, no large
        // buffer or file is needed.
        const QpipeHeader header{24, c.width, c.height, c.bits, 0, 1};
        EXPECT_EQ(PipeCheckHeader(header), c.fault)
            << c.width << " x " << c.height << " x " << c.bits;
    }
}

TEST(PackFile, PaletteIsCopiedOrGreyRampOrClear) {
    TempDir folder;
    // The stored palette runs downwards from 255, so it can't be mistaken for the grey ramp that
    // an 8-bit record without a palette gets. The 32-bit record comes last and must have an
    // all-zero palette, with nothing carried over from the two before it.
    RawRecord withPalette = SoundRecord(4);
    for (int i = 0; i < 768; ++i)
        withPalette.palette.push_back(uint8_t(255 - i % 256));
    const RawRecord grey = SoundRecord(5);
    const RawRecord deep = SoundRecord(6, 4, 3, 32);
    PackResult result;
    ReadPack(WriteBytes(folder.File("p.dat"), MakePack({withPalette, grey, deep})), result);
    ASSERT_EQ(result.pictures.size(), 3u);
    EXPECT_EQ(0,
              std::memcmp(result.pictures[0].img.palette.bytes, withPalette.palette.data(), 768));
    for (int i = 0; i < 256; ++i) {
        const uint8_t* g = result.pictures[1].img.palette[i];
        ASSERT_TRUE(g[0] == i && g[1] == i && g[2] == i) << "grey entry " << i;
    }
    const Qpalette clear{};
    EXPECT_EQ(0, std::memcmp(result.pictures[2].img.palette.bytes, clear.bytes, 768));
}

TEST(PackFile, ShortPixelDataLeavesTheRestZero) {
    TempDir folder;
    RawRecord r = SoundRecord(7, 40, 30, 24);
    // The record now stores 100 bytes for a picture of 40 x 30 x 3 = 3600. Fewer pixel bytes than
    // the buffer holds are accepted, unlike a file that ends before the bytes its header promises.
    r.pixels.resize(100);
    const std::string path = WriteBytes(folder.File("short.dat"), MakePack({r}));
    // Once into a fresh record, once into one whose old buffer is full of 0xFF.
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "reused record" : "fresh record");
        Qimage picture;
        ImgClear(picture);
        if (reused) {
            // Same size and depth as the record, the case in which old contents could survive if
            // the reader kept the buffer and did not clear the part it doesn't fill.
            ImgAlloc(picture, 40, 30, 24);
            std::memset(picture.data, 0xFF, size_t(picture.size));
        }
        QpackFile file;
        ASSERT_TRUE(PipeOpen(file, path));
        ASSERT_TRUE(PipeReadImage(file, picture));
        PipeClose(file);
        ASSERT_EQ(picture.size, 40 * 30 * 3);
        PackBytes expected = r.pixels;
        // The 100 stored bytes followed by 3500 zeros.
        expected.resize(size_t(picture.size), 0);
        EXPECT_EQ(Pixels(picture), expected);
        ImgFree(picture);
    }
}

TEST(PackFile, WrittenPicturesReadBackUnchanged) {
    TempDir folder;
    std::vector<Qimage> written(4);
    const int32_t depths[] = {8, 8, 24, 15};
    for (size_t i = 0; i < written.size(); ++i) {
        Qimage& p = written[i];
        ImgClear(p);
        // Widths 7, 8, 9 and 10 give each picture a row length of its own, so a record read with
        // its neighbour's header would not match.
        ImgAlloc(p, 7 + int32_t(i), 5, depths[i]);
        const PackBytes pixels = CountingPixels(p.width, p.height, p.bitsPerPixel, int(i));
        std::memcpy(p.data, pixels.data(), pixels.size());
        ImgGreyPalette(p.palette);
    }
    // Entry 3 of the ramp is 3, 3, 3, and this makes it 3, 3, 77. One differing byte must be
    // enough for the writer to store the palette.
    written[1].palette[3][2] = 77; // not the grey ramp: the palette must travel
    const std::string path = folder.File("w.dat");
    QpackFile out;
    ASSERT_TRUE(PipeCreate(out, path));
    for (const Qimage& p : written)
        ASSERT_TRUE(PipeWriteImage(out, p));
    ASSERT_TRUE(PipeFinish(out));

    PackResult result;
    ReadPack(path, result);
    EXPECT_EQ(result.stop.fault, PipeFault::PipeEnd);
    ASSERT_EQ(result.pictures.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        const Qimage& a = written[i];
        const Qimage& b = result.pictures[i].img;
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.bitsPerPixel, a.bitsPerPixel);
        EXPECT_EQ(Pixels(b), Pixels(a));
        // A palette has meaning for 8-bit pictures, so the ramp set on the deeper ones is not
        // expected back.
        if (a.bitsPerPixel == 8) {
            EXPECT_EQ(0, std::memcmp(a.palette.bytes, b.palette.bytes, 768)) << i;
        }
    }
    // The grey picture is stored without palette bytes, the other 8-bit one with 768.
    const PackBytes bytes = ReadAll(path);
    EXPECT_EQ(bytes[16], 0);
    // Byte 59, right only if the first record is a 24-byte header and 35 pixels with no palette
    // between them.
    const size_t second = 24 + 7 * 5;
    // The palette size lies 16 bytes into the header, low byte first: 0 and 3 give 3 x 256 = 768.
    EXPECT_EQ(bytes[second + 16] | bytes[second + 17] << 8, 768);
    // These are plain images without an owner, so their buffers have to be freed by hand.
    for (Qimage& p : written)
        ImgFree(p);
}

TEST(PackFile, OpenRefusesWhatIsNotAReadableFile) {
    TempDir folder;
    QpackFile file;
    EXPECT_FALSE(PipeOpen(file, folder.File("missing.dat")));
    EXPECT_FALSE(PipeOpen(file, folder.Path()));
    // A failed open must leave no handle behind, as the read and the close below are given the
    // same object.
    EXPECT_EQ(file.handle, nullptr);
    Qimage picture;
    ImgClear(picture);
    EXPECT_FALSE(PipeReadImage(file, picture)) << "reading a file that never opened";
    PipeClose(file);
}

// Opening a FIFO waits for its other end: neither reading nor writing may block on one.
TEST(PackFile, FifoIsRefusedWithoutBlocking) {
    TempDir folder;
    const std::string fifo = folder.File("entry.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs in a child so that a blocking open can't hang the whole test run. The numbers tell
    // which step failed: 1 for opening the FIFO, 2 for creating over it, 3 for a device, which is
    // no regular file either.
    const int status = RunInChild([&] {
        QpackFile file;
        if (PipeOpen(file, fifo) || file.handle) return 1;
        if (PipeCreate(file, fifo) || file.handle) return 2;
        if (PipeOpen(file, "/dev/null") || PipeCreate(file, "/dev/null")) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0) << "101: blocked";
}

} // namespace
