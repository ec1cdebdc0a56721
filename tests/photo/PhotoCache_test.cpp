/*
 * Tests the photo cache, which keeps each converted picture and its thumbnail as a two-record pack
 * file named by a key and removes old entries to stay under a size limit. Picture builds
 * repeatable test pictures, while Entries and TakenBytes look at the cache folder directly, so
 * what the cache reports is compared with what is on disk. Several tests swap an entry for
 * something else, such as damaged bytes, a FIFO or a link, and check that it is refused, removed
 * or replaced. Cases that could block run in a child process and report by status number.
 */
#include "framework/photo/PhotoCache.h"

#include "framework/pack/ShowPicture.h"
#include "framework/photo/PhotoConvert.h"
#include "tests/support/ChildRun.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Two 24-byte record headers, then one byte per pixel for the picture and for the thumbnail. No
// palette is counted.
constexpr int64_t EntryBytes = 2 * 24 + ShowWidth * ShowHeight + PhotoThumbWidth * PhotoThumbHeight;
constexpr PhotoFrame Frame{ShowWidth, ShowHeight, false};

// About the disk space one entry takes in `folder`: its length rounded up to whole blocks.
int64_t EntryDiskBytes(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return -1;
    const int64_t block = info.st_blksize;
    // Adding block - 1 before the division rounds up: with blocks of 4096, a length of 10000 gives
    // 14095 / 4096 = 3 blocks, or 12288 bytes.
    return (EntryBytes + block - 1) / block * block;
}

// The disk space the files in `folder` really take.
int64_t TakenBytes(const std::string& folder) {
    int64_t bytes = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        struct stat info {};
        // lstat measures a link itself and not its target. st_blocks counts units of 512 bytes
        // whatever st_blksize says, and it leaves out the holes of a sparse file.
        if (lstat(item.path().c_str(), &info) == 0) bytes += int64_t(info.st_blocks) * 512;
    }
    return bytes;
}

// The same seed and size give the same picture, so a test can rebuild the expected one without
// keeping it. Seed 7 starts 7, 20, 33, and two different seeds differ at every pixel.
PhotoPicture Picture(uint8_t seed, int32_t width = ShowWidth, int32_t height = ShowHeight) {
    PhotoPicture picture;
    picture.width = width;
    picture.height = height;
    picture.grey.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < picture.grey.size(); ++i)
        picture.grey[i] = uint8_t(i * 13 + seed);
    picture.thumbnail = PhotoThumbnailOf(picture.grey, width, height);
    return picture;
}

// The entry files in `folder`.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().string());
    // A directory is listed in no particular order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PhotoCache, StoredPicturesComeBackWhole) {
    TempDir folder;
    PhotoCache cache(folder.File("cache"), PhotoCacheDefaultLimit);
    const PhotoPicture first = Picture(1), second = Picture(2);
    std::string reason;
    ASSERT_TRUE(cache.Store(1, first, reason)) << reason;
    ASSERT_TRUE(cache.Store(2, second, reason)) << reason;
    PhotoPicture back;
    ASSERT_TRUE(cache.Load(1, back, true));
    EXPECT_EQ(back.grey, first.grey);
    EXPECT_EQ(back.thumbnail, first.thumbnail);
    EXPECT_EQ(back.width, ShowWidth);
    EXPECT_EQ(back.height, ShowHeight);
    PhotoPicture thumbOnly;
    // Without the full picture, Load fills in the thumbnail and leaves `grey` as it was, empty
    // here because the object is new.
    ASSERT_TRUE(cache.Load(2, thumbOnly, false));
    EXPECT_EQ(thumbOnly.thumbnail, second.thumbnail);
    EXPECT_TRUE(thumbOnly.grey.empty());
    EXPECT_FALSE(cache.Load(3, back, true));
    // The cache counts disk blocks and not file lengths, so its total must agree with the folder's
    // real use.
    EXPECT_EQ(cache.Bytes(), TakenBytes(folder.File("cache")));
    EXPECT_GE(cache.Bytes(), 2 * EntryBytes);

    // A picture at a screen's own size, landscape or portrait, comes back at that size.
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1080, 1920}}) {
        const PhotoPicture large = Picture(3, width, height);
        ASSERT_TRUE(cache.Store(uint64_t(width), large, reason)) << reason;
        ASSERT_TRUE(cache.Load(uint64_t(width), back, true));
        EXPECT_EQ(back.width, width);
        EXPECT_EQ(back.height, height);
        EXPECT_EQ(back.grey, large.grey);
    }
    PhotoPicture wrongSize = Picture(4);
    // Changing the width alone breaks the rule that `grey` holds width x height bytes, and Store
    // must refuse such a picture.
    wrongSize.width = 641;
    EXPECT_FALSE(cache.Store(5, wrongSize, reason));
}

TEST(PhotoCache, KeyFollowsTheFileItsSizeTimeFrameAndSteps) {
    TempDir folder;
    const std::string path = WriteBytes(folder.File("a.png"), PackBytes(10, 1));
    // Size 10 and time 5 are handed in by the caller. The checks below change one argument at a
    // time, so each shows that this argument alone alters the key.
    const uint64_t key = PhotoCacheKey(path, 10, 5, Frame, PhotoSteps{});
    // The same file by another name is the same entry.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    EXPECT_EQ(PhotoCacheKey("a.png", 10, 5, Frame, PhotoSteps{}), key);
    std::filesystem::create_symlink(path, folder.File("link.png"));
    EXPECT_EQ(PhotoCacheKey(folder.File("link.png"), 10, 5, Frame, PhotoSteps{}), key);
    // The working directory belongs to the whole process; leaving the temporary folder keeps later
    // tests from running inside a directory that is gone.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_NE(PhotoCacheKey(path, 11, 5, Frame, PhotoSteps{}), key);
    EXPECT_NE(PhotoCacheKey(path, 10, 6, Frame, PhotoSteps{}), key);
    EXPECT_NE(PhotoCacheKey(path, 10, 5, Frame, PhotoSteps::All()), key);
    EXPECT_NE(PhotoCacheKey(folder.File("b.png"), 10, 5, Frame, PhotoSteps{}), key);
    // Each output size and fit has an entry of its own.
    EXPECT_NE(PhotoCacheKey(path, 10, 5, {1920, 1080, false}, PhotoSteps{}), key);
    // Width and height swapped cover the same area, so the key has to depend on each side and not
    // on their product.
    EXPECT_NE(PhotoCacheKey(path, 10, 5, {ShowHeight, ShowWidth, false}, PhotoSteps{}), key);
    EXPECT_NE(PhotoCacheKey(path, 10, 5, {ShowWidth, ShowHeight, true}, PhotoSteps{}), key);
}

TEST(PhotoCache, DamagedOrForeignEntriesAreRemovedNotTrusted) {
    TempDir folder;
    const std::string cacheFolder = folder.File("cache");
    PhotoCache cache(cacheFolder, PhotoCacheDefaultLimit);
    std::string reason;
    ASSERT_TRUE(cache.Store(7, Picture(7), reason)) << reason;
    const std::string entry = Entries(cacheFolder).at(0);
    // Kept to build the damaged variants from, and to put the good entry back at the end.
    const PackBytes sound = ReadAll(entry);
    RawRecord tooWide = SoundRecord(1, PhotoMaxSide + 1, 1);
    // A record the pack format allows, but a cache entry must be 8-bit grey.
    RawRecord colour = SoundRecord(1, ShowWidth, ShowHeight, 24);
    const struct {
        const char* name;
        PackBytes bytes;
    } cases[] = {
        {"cut short", PackBytes(sound.begin(), sound.end() - 100)},
        {"empty", {}},
        {"text", PackBytes(20, 'x')},
        {"a pack of small pictures", MakePack({SoundRecord(1), SoundRecord(2), SoundRecord(3)})},
        {"a picture wider than any screen", MakePack({tooWide, SoundRecord(1, 16, 12)})},
        {"a thumbnail of another size", MakePack({SoundRecord(1, 64, 48), SoundRecord(1, 16, 11)})},
        {"a colour picture", MakePack({colour, SoundRecord(1, 16, 12)})},
        {"one record more",
         [&] {
             // The first two records stay intact. The entry must still be refused, because it has
             // to end after the thumbnail.
             PackBytes longer = sound;
             AppendRecord(longer, SoundRecord(1));
             return longer;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Load removes the entry it refuses, so the file has to be written again for each case.
        WriteBytes(entry, c.bytes);
        PhotoPicture picture;
        EXPECT_FALSE(cache.Load(7, picture, true));
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
    WriteBytes(entry, sound);
    PhotoPicture picture;
    EXPECT_TRUE(cache.Load(7, picture, true)); // the fixture itself is sound
}

TEST(PhotoCache, SizeLimitRemovesTheLeastRecentlyUsedFirst) {
    TempDir folder;
    const std::string cacheFolder = folder.File("cache");
    // EntryDiskBytes asks the folder for its block size, so the folder must exist before the limit
    // can be worked out.
    ASSERT_TRUE(std::filesystem::create_directory(cacheFolder));
    // Room for three entries and a half.
    const int64_t limit = EntryDiskBytes(cacheFolder) * 7 / 2;
    PhotoCache cache(cacheFolder, limit);
    std::string reason;
    PhotoPicture picture;
    for (uint64_t key = 1; key <= 8; ++key) {
        ASSERT_TRUE(cache.Store(key, Picture(uint8_t(key)), reason)) << reason;
        // Loading marks an entry as used. When 4 is stored, the order from oldest use is 2, 3, 1,
        // so 2 goes; after key 8 the entries left are 7, 8 and 1.
        ASSERT_TRUE(cache.Load(1, picture, true)) << key; // entry 1 stays in use
        EXPECT_LE(cache.Bytes(), limit);
        EXPECT_LE(Entries(cacheFolder).size(), 3u);
    }
    EXPECT_TRUE(cache.Load(8, picture, false));
    EXPECT_TRUE(cache.Load(1, picture, false));
    EXPECT_FALSE(cache.Load(2, picture, false));
    // `grey` still holds entry 1 from the last full load in the loop: neither the thumbnail-only
    // loads nor the failed one touched it.
    EXPECT_EQ(picture.grey, Picture(1).grey);
}

TEST(PhotoCache, FolderFollowsXdgCacheHomeThenHome) {
    const struct {
        const char* cache;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/c", "/h", "/c/vorlatic-effect"},
        {nullptr, "/h", "/h/.cache/vorlatic-effect"},
        {"relative", "/h", "/h/.cache/vorlatic-effect"},
        {nullptr, nullptr, "account/.cache/vorlatic-effect"},
        {"", "", "account/.cache/vorlatic-effect"},
    };
    // Without $HOME the password database still knows the account's home folder.
    const std::string account = getpwuid(getuid())->pw_dir;
    // Copied into strings at once, because setenv and unsetenv may invalidate the pointer that
    // getenv returned.
    const std::string cache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& c : cases) {
        // A relative or empty XDG_CACHE_HOME is passed over in favour of HOME, and an empty HOME
        // counts as none.
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        std::string folder = c.folder;
        // Replaces the 7 letters of the placeholder and keeps the slash, so "account/.cache"
        // becomes the real home folder followed by "/.cache".
        if (folder.rfind("account/", 0) == 0) folder.replace(0, 7, account);
        EXPECT_EQ(PhotoCacheFolder(), folder);
    }
    // Reached even after a mismatch, since the loop uses EXPECT and doesn't leave the test. Later
    // tests get their environment back, with an empty value restored as unset.
    cache.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    home.empty() ? unsetenv("HOME") : setenv("HOME", home.c_str(), 1);
}

// A sparse file named like an entry claims gigabytes but takes no room: it must not push the real
// entries out. It, a FIFO and a link of that name are no entries and go first.
TEST(PhotoCache, FilesNamedLikeEntriesThatAreNoneGoFirst) {
    TempDir folder;
    const std::string cacheFolder = folder.File("cache");
    std::string reason;
    {
        // This cache is gone before the odd files appear, so the one made in the child has to find
        // everything by scanning the folder.
        PhotoCache cache(cacheFolder, PhotoCacheDefaultLimit);
        for (uint64_t key = 1; key <= 3; ++key)
            ASSERT_TRUE(cache.Store(key, Picture(uint8_t(key)), reason)) << reason;
    }
    const int64_t taken = TakenBytes(cacheFolder);
    const std::string sparse = cacheFolder + "/00000000000000aa.dat";
    const int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets a length of 4 GiB without writing data. The cast comes before the shift because 4 << 30
    // doesn't fit in a 32-bit int.
    ASSERT_EQ(ftruncate(fd, int64_t(4) << 30), 0);
    close(fd);
    ASSERT_EQ(mkfifo((cacheFolder + "/00000000000000bb.dat").c_str(), 0600), 0);
    const std::string victim = WriteBytes(folder.File("victim"), PackBytes(EntryBytes, 1));
    std::filesystem::create_symlink(victim, cacheFolder + "/00000000000000cc.dat");

    const int status = RunInChild([&] {
        PhotoCache cache(cacheFolder, 4 * EntryDiskBytes(cacheFolder)); // room for four
        // The total must be that of the three real entries; counting the sparse file by its length
        // would use up the limit many times over.
        if (cache.Bytes() != taken) return 1;
        std::string why;
        if (!cache.Store(4, Picture(4), why)) return 2;
        PhotoPicture picture;
        for (uint64_t key = 1; key <= 4; ++key)
            if (!cache.Load(key, picture, true) || picture.grey != Picture(uint8_t(key)).grey)
                return 3;
        // Four files left means that the three impostors are gone and the new entry was added
        // without pushing out a real one.
        return Entries(cacheFolder).size() == 4 ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << "101: blocked";
    // Removing the link must not reach through to the file it points to.
    EXPECT_TRUE(std::filesystem::exists(victim));
}

// A FIFO where an entry belongs must not block the show's converter, nor `vorlapack cache`.
TEST(PhotoCache, FifoAtAnEntryDoesNotBlock) {
    TempDir folder;
    const std::string cacheFolder = folder.File("cache");
    PhotoCache cache(cacheFolder, PhotoCacheDefaultLimit);
    std::string reason;
    ASSERT_TRUE(cache.Store(5, Picture(5), reason)) << reason;
    const std::string entry = Entries(cacheFolder).at(0);
    // The FIFO takes the exact name the cache uses for key 5, so both Load and Store come upon it.
    std::filesystem::remove(entry);
    ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
    const int status = RunInChild([&] {
        PhotoPicture picture;
        if (cache.Load(5, picture, true)) return 1;
        std::string why;
        // Storing must put a regular file where the FIFO was, which the last Load confirms by
        // reading the picture back.
        if (!cache.Store(5, Picture(5), why)) return 2;
        return cache.Load(5, picture, true) && picture.grey == Picture(5).grey ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "101: blocked";
}
