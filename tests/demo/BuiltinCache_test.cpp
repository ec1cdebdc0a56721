// The built-in pictures' cache: what is stored comes back from another instance, unsound
// entries are removed, the least recently used go first, and a folder that cannot be written
// says why.
#include "framework/demo/BuiltinCache.h"

#include "framework/demo/DemoPictures.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

// Drives the cache through its public calls and, behind its back, through the entry files on disk.
// Pattern makes the pixels, EntryOf names the file an entry is expected in, and each test works in
// its own TempDir. The pixel values step by 7 and repeat only after 256 pixels, so shifted data
// shows up, and seeds 1 and 2 differ at every pixel.
std::vector<uint8_t> Pattern(int32_t width, int32_t height, int seed) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + size_t(seed));
    return pixels;
}

// Repeats the cache's own naming, so a change there must be made here too: picture 2 at 40 x 30
// ends in "-40x30.v1.dat".
std::string EntryOf(const std::string& folder, int index, int32_t width, int32_t height) {
    return folder + "/" + DemoPictureName(index) + "-" + std::to_string(width) + "x" +
           std::to_string(height) + ".v1.dat";
}

TEST(BuiltinCache, WhatIsStoredComesBackAtItsSizeOnly) {
    TempDir temp;
    const std::string folder = temp.File("deep/builtin"); // made when first needed
    std::string why;
    {
        BuiltinCache cache(folder, BuiltinCacheDefaultLimit);
        EXPECT_FALSE(cache.Has(2, 40, 30));
        // Both sizes hold 1200 pixels, so only width and height, not the byte count, can tell
        // these two entries apart.
        ASSERT_TRUE(cache.Store(2, 40, 30, Pattern(40, 30, 1), why)) << why;
        ASSERT_TRUE(cache.Store(2, 30, 40, Pattern(30, 40, 2), why)) << why;
    }
    BuiltinCache cache(folder, BuiltinCacheDefaultLimit);
    EXPECT_TRUE(cache.Has(2, 40, 30));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(cache.Load(2, 40, 30, pixels));
    EXPECT_EQ(pixels, Pattern(40, 30, 1));
    ASSERT_TRUE(cache.Load(2, 30, 40, pixels));
    EXPECT_EQ(pixels, Pattern(30, 40, 2));
    EXPECT_FALSE(cache.Load(3, 40, 30, pixels));
    EXPECT_FALSE(cache.Load(2, 40, 31, pixels));
    // The entry is a pack of one record that the pack tools read.
    EXPECT_EQ(std::filesystem::file_size(EntryOf(folder, 2, 40, 30)), 24u + 40 * 30);
}

TEST(BuiltinCache, AnUnsoundEntryIsRemovedAndRefused) {
    TempDir temp;
    BuiltinCache cache(temp.Path(), BuiltinCacheDefaultLimit);
    std::string why;
    const std::string entry = EntryOf(temp.Path(), 0, 40, 30);
    // Each case puts something at the same path, and the Load that follows must remove it before
    // the next case. The FIFO depends on that, as mkfifo fails on a name already taken.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"another size under this name",
         [&] {
             ASSERT_TRUE(cache.Store(0, 30, 40, Pattern(30, 40, 0), why));
             // The renamed file is as long as a 40 x 30 entry, so only the size recorded inside
             // gives it away.
             std::filesystem::rename(EntryOf(temp.Path(), 0, 30, 40), entry);
         }},
        {"cut short",
         [&] {
             ASSERT_TRUE(cache.Store(0, 40, 30, Pattern(40, 30, 0), why));
             std::filesystem::resize_file(entry, 24 + 40 * 30 - 1);
         }},
        {"a second record after the picture",
         [&] {
             ASSERT_TRUE(cache.Store(0, 40, 30, Pattern(40, 30, 0), why));
             const std::string pixels = ReadFile(entry);
             WriteFile(entry, pixels + pixels);
         }},
        {"another program's file", [&] { WriteFile(entry, "not a picture at all, but long"); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        c.make();
        std::vector<uint8_t> pixels;
        // Opening a FIFO for reading normally waits for a writer, so a Load that did so would hang
        // here instead of failing.
        EXPECT_FALSE(cache.Load(0, 40, 30, pixels)) << c.name;
        EXPECT_FALSE(FileExists(entry)) << c.name << ": left in place";
    }
}

// The entries' times are set apart by hand: a file system's clock may not tell two writes in
// the same instant apart.
TEST(BuiltinCache, TheLeastRecentlyUsedEntriesGoFirst) {
    TempDir temp;
    constexpr int32_t W = 100, H = 100;
    std::string why;
    ASSERT_TRUE(
        BuiltinCache(temp.Path(), BuiltinCacheDefaultLimit).Store(0, W, H, Pattern(W, H, 0), why));
    // st_blocks counts units of 512 bytes: an entry taking 24 of them gives a limit of 36964
    // bytes, while four entries need 49152.
    struct stat info {};
    ASSERT_EQ(stat(EntryOf(temp.Path(), 0, W, H).c_str(), &info), 0);
    // Room for three entries (the blocks they take), not four.
    BuiltinCache cache(temp.Path(), 3 * int64_t(info.st_blocks) * 512 + 100);
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(cache.Store(index, W, H, Pattern(W, H, index), why)) << why;
        // Access and modification time are both set, one second apart, with picture 0 the oldest.
        const timespec times[2] = {{1000000 + index, 0}, {1000000 + index, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, EntryOf(temp.Path(), index, W, H).c_str(), times, 0), 0);
    }
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(cache.Load(0, W, H, pixels)); // used now: the newest
    // Picture 1 now has the oldest time, so it makes way for the fourth entry; going by storing
    // order would drop picture 0.
    ASSERT_TRUE(cache.Store(3, W, H, Pattern(W, H, 3), why)) << why;
    EXPECT_TRUE(cache.Has(0, W, H));
    EXPECT_FALSE(cache.Has(1, W, H)) << "the least recently used entry was kept";
    EXPECT_TRUE(cache.Has(2, W, H));
    EXPECT_TRUE(cache.Has(3, W, H));
}

TEST(BuiltinCache, AFolderThatCannotBeMadeSaysWhy) {
    TempDir temp;
    // A plain file stands where a parent folder is needed, so making the folder fails whatever the
    // user's permissions.
    WriteFile(temp.File("file"), "");
    for (const std::string& folder : {temp.File("file/builtin"), std::string()}) {
        BuiltinCache cache(folder, BuiltinCacheDefaultLimit);
        std::string why;
        EXPECT_FALSE(cache.Store(0, 4, 4, Pattern(4, 4, 0), why)) << folder;
        EXPECT_FALSE(why.empty()) << folder;
        std::vector<uint8_t> pixels;
        EXPECT_FALSE(cache.Load(0, 4, 4, pixels));
    }
}

} // namespace
