#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"
#include "tests/support/TraceCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct Alloc {
    int32_t size;
    int32_t padded;
};

} // namespace

TEST(TrackedResources, PaddedSizesAndLabels) {
    const Alloc cases[] = {{100, 108}, {10, 12}, {1, 4}, {3, 4}, {200, 212}, {1000, 1052}};
    for (const Alloc& c : cases) {
        uint8_t* block = nullptr;
        ASSERT_EQ(MemAlloc(block, c.size), 0);
        const QmemHandle* entry = MemFind(block);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->size, c.padded) << c.size;
        EXPECT_EQ(entry->label, "C:Handle #" + std::to_string(MemCount() - 1) + ":0");
        MemFree(block);
        EXPECT_EQ(block, nullptr);
    }
    EXPECT_EQ(MemCount(), 0);

    uint8_t* image = nullptr;
    char* text = nullptr;
    MemAllocEx(image, 16, 0, "(ImgAlloc):", MemKindPlain);
    MemAllocEx(text, 16, 1234, "caption", MemKindText);
    EXPECT_EQ(MemFind(image)->label, "C:(ImgAlloc)::0");
    EXPECT_EQ(MemFind(text)->label, "S:caption:1,234");
    MemFree(image);
    MemFree(text);
}

TEST(TrackedResources, InvalidRequestsAreRejected) {
    uint8_t* block = nullptr;
    EXPECT_EQ(MemAlloc(block, 0), MemInvalidRequest);
    EXPECT_EQ(MemAlloc(block, -8), MemInvalidRequest);
    EXPECT_EQ(MemAlloc(block, INT32_MAX), MemInvalidRequest); // padding would overflow
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(MemCount(), 0);
    EXPECT_EQ(GuardLastArea(), AreaMemory);
    EXPECT_EQ(GuardLastCode(), MemInvalidRequest);
}

TEST(TrackedResources, ResizeKeepsContentsAndEntry) {
    uint8_t* block = nullptr;
    ASSERT_EQ(MemAlloc(block, 100), 0);
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(MemAlloc(block, 200), 0);
    EXPECT_EQ(MemCount(), 1);
    EXPECT_EQ(MemFind(block)->size, 212);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], i);
    MemFree(block);
}

TEST(TrackedResources, FreeOnlyReleasesRegisteredBlocks) {
    uint8_t* none = nullptr;
    MemFree(none);
    uint8_t local[4];
    uint8_t* foreign = local;
    MemFree(foreign);
    EXPECT_EQ(foreign, local);

    uint8_t* first = nullptr;
    MemAlloc(first, 8);
    uint8_t* const block = first;
    uint8_t* second = first; // two variables, one block
    MemFree(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first, block); // only the variable freed through is cleared
    EXPECT_FALSE(MemIsTracked(first));
    EXPECT_EQ(MemCount(), 0);
}

TEST(TrackedResources, SwapExchangesBlocksAndSizes) {
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    MemAlloc(a, 10);
    MemAlloc(b, 100);
    uint8_t* const blockA = a;
    MemSwap(a, b);
    // The entry of `a` now describes block b with its size; swapping the variables completes it.
    std::swap(a, b);
    EXPECT_EQ(b, blockA);
    EXPECT_EQ(MemFind(a)->size, 108);
    EXPECT_EQ(MemFind(b)->size, 12);
    uint8_t local[4];
    uint8_t* foreign = local;
    EXPECT_THROW(GuardedRun([&] { MemSwap(a, foreign); }), GuardError);
    EXPECT_EQ(GuardLastCode(), MemManagerFault);
    MemFree(a);
    MemFree(b);
}

TEST(TrackedResources, RollbackReleasesFromTheMark) {
    uint8_t* before = nullptr;
    MemAlloc(before, 8);
    uint8_t* inside = nullptr;
    EXPECT_THROW(GuardedRun([&] {
                     MemAlloc(inside, 16);
                     GuardFail(AreaMemory, 1);
                 }),
                 GuardError);
    EXPECT_EQ(MemCount(), 1);
    EXPECT_TRUE(MemIsTracked(before));
    EXPECT_NE(inside, nullptr); // the variable still holds the released address
    MemFree(inside);            // and freeing through it does nothing
    EXPECT_EQ(MemCount(), 1);

    // Freeing an older entry inside the operation moves a newer one below the mark: it survives.
    uint8_t* survivor = nullptr;
    EXPECT_THROW(GuardedRun([&] {
                     MemAlloc(survivor, 32);
                     MemFree(before);
                     GuardFail(AreaMemory, 1);
                 }),
                 GuardError);
    EXPECT_TRUE(MemIsTracked(survivor));
    MemFree(survivor);
    EXPECT_EQ(MemCount(), 0);
}

// A rolled-back owner still holds its released address; when a later allocation receives the
// same address, freeing through the stale owner must leave the new block alone. ASan keeps
// freed memory in quarantine, so the check runs in a child with the quarantine switched off.
TEST(TrackedResources, StaleOwnerNeverReleasesAReusedAddress) {
    const std::string program = std::string(VORLA_BUILD_DIR) + "/tests/stale_owner_check";
    const std::string command =
        "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0 " +
        program;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's output above";
}

TEST(TrackedResources, FilesAndTheirErrors) {
    TempDir dir;
    int32_t id = 0;
    ASSERT_EQ(FileOpenText(id, dir.File("a.txt"), FileModeCreate), 0);
    EXPECT_EQ(FileWriteLine(id, "one"), 0);
    FileCloseText(id);
    ASSERT_EQ(FileOpenText(id, dir.File("a.txt"), FileModeAppend), 0);
    FileWriteLine(id, "two");
    EXPECT_EQ(FileCount(), 1);
    FileCloseText(id);
    EXPECT_EQ(FileCount(), 0);
    EXPECT_EQ(ReadFile(dir.File("a.txt")), "one\r\ntwo\r\n");

    struct Case {
        std::string name;
        int mode;
        int code;
        std::string text;
    };
    const Case failures[] = {
        {dir.File("missing/a.txt"), FileModeRead, FileCannotOpen, "Cannot open file: "},
        {dir.File("missing/b.txt"), FileModeCreate, FileCannotCreate, "Cannot create file: "},
        {dir.File("missing/c.txt"), FileModeAppend, FileCannotAppend, "Cannot append to file: "},
    };
    for (const Case& c : failures) {
        EXPECT_EQ(FileOpenText(id, c.name, c.mode), c.code);
        EXPECT_EQ(id, NoValue);
        EXPECT_EQ(ErrorText(AreaFile, c.code), c.text + c.name);
    }
    EXPECT_EQ(FileDelete(dir.File("a.txt")), 0);
    EXPECT_EQ(FileDelete(dir.File("a.txt")), 0); // a missing file is no failure
    EXPECT_EQ(FileCount(), 0);
}

TEST(TrackedResources, LongFileNamesOpenUnderTheirFullName) {
    TempDir dir;
    const std::string name = dir.File(std::string(200, 'x') + "/" + std::string(100, 'y'));
    std::filesystem::create_directory(dir.File(std::string(200, 'x')));
    int32_t id = 0;
    ASSERT_EQ(FileOpenText(id, name, FileModeCreate), 0);
    FileWriteLine(id, "z");
    FileCloseText(id);
    EXPECT_EQ(ReadFile(name), "z\r\n");
}

TEST(TrackedResources, FileTableHolds64Files) {
    TempDir dir;
    std::vector<int32_t> ids(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(FileOpenText(ids[i], dir.File(std::to_string(i)), FileModeCreate), 0);
    int32_t extra = 0;
    EXPECT_EQ(FileOpenText(extra, dir.File("extra"), FileModeCreate), FileFatal);
    EXPECT_FALSE(std::filesystem::exists(dir.File("extra")));
    FileReleaseFrom(0);
    EXPECT_EQ(FileCount(), 0);
}

TEST(TrackedResources, Helpers) {
    struct Case {
        uint32_t value;
        int code;
        const char* text;
    };
    const Case numbers[] = {{1234567, 100, "1,234,567"},
                            {5, 203, "005"},
                            {42, 4, "  42"},
                            {0, 100, "0"},
                            {1000, 100, "1,000"},
                            {123456, 2, "123456"},
                            {4294967295u, 0, "4294967295"},
                            {999, 106, "   999"}};
    for (const Case& c : numbers)
        EXPECT_EQ(FormatNumber(c.value, c.code), c.text);

    EXPECT_EQ(LimitInt(50, 1, 40), 40);
    EXPECT_EQ(LimitInt(0, 1, 40), 1);
    EXPECT_EQ(LimitInt(20, 30, 10), 30);
    EXPECT_TRUE(HasFlag(6, 2));
    EXPECT_FALSE(HasFlag(4, 8));

    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemFill(bytes, 3, 9);
    MemFill(bytes, -1, 0);
    EXPECT_EQ(bytes[2], 9);
    EXPECT_EQ(bytes[3], 4);
    uint8_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    MemSwapBytes(a, b, 3);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(b[2], 3);
}

TEST(TrackedResources, DiskFiguresOfTheRoot) {
    uint32_t total = 0, free = 0;
    ASSERT_TRUE(DiskSpace("/", total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_FALSE(VolumeFileSystem("/").empty());
}

TEST(TrackedResources, LeakReportListsWhatIsLeft) {
    TraceCapture trace;
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    MemAlloc(first, 100);
    MemAlloc(second, 10);
    int32_t id = 0;
    FileOpenText(id, trace.dir().File("open.txt"), FileModeCreate);
    const int32_t highWater = MemHighWater();
    TrackedShutdown();
    const std::vector<std::string> expected = {
        "#Max. allocated memory handles: " + FormatNumber(static_cast<uint32_t>(highWater), 100),
        "#Memory handles not freed:",
        "#  C:Handle #1:0:12 bytes",
        "#  C:Handle #0:0:108 bytes",
        "#Files not closed: 1",
        "#  " + trace.dir().File("open.txt"),
    };
    EXPECT_EQ(trace.Body(), expected);
    EXPECT_EQ(MemCount(), 0);
    EXPECT_EQ(FileCount(), 0);
}
