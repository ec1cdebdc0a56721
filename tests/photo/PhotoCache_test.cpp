#include "framework/photo/PhotoCache.h"

#include "framework/pack/ShowPicture.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int64_t EntryBytes = 2 * 24 + ShowWidth * ShowHeight + PhotoThumbWidth * PhotoThumbHeight;

PhotoPicture Picture(uint8_t seed) {
    PhotoPicture picture;
    picture.grey.resize(size_t(ShowWidth) * ShowHeight);
    for (size_t i = 0; i < picture.grey.size(); ++i)
        picture.grey[i] = uint8_t(i * 13 + seed);
    picture.thumbnail = PhotoThumbnailOf(picture.grey);
    return picture;
}

// The entry files in `folder`.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().string());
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
    PhotoPicture thumbOnly;
    ASSERT_TRUE(cache.Load(2, thumbOnly, false));
    EXPECT_EQ(thumbOnly.thumbnail, second.thumbnail);
    EXPECT_TRUE(thumbOnly.grey.empty());
    EXPECT_FALSE(cache.Load(3, back, true));
    EXPECT_EQ(cache.Bytes(), 2 * EntryBytes);
}

TEST(PhotoCache, KeyFollowsTheFileItsSizeTimeAndSteps) {
    TempDir folder;
    const std::string path = WriteBytes(folder.File("a.png"), PackBytes(10, 1));
    const uint64_t key = PhotoCacheKey(path, 10, 5, PhotoSteps{});
    // The same file by another name is the same entry.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    EXPECT_EQ(PhotoCacheKey("a.png", 10, 5, PhotoSteps{}), key);
    std::filesystem::create_symlink(path, folder.File("link.png"));
    EXPECT_EQ(PhotoCacheKey(folder.File("link.png"), 10, 5, PhotoSteps{}), key);
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_NE(PhotoCacheKey(path, 11, 5, PhotoSteps{}), key);
    EXPECT_NE(PhotoCacheKey(path, 10, 6, PhotoSteps{}), key);
    EXPECT_NE(PhotoCacheKey(path, 10, 5, PhotoSteps::All()), key);
    EXPECT_NE(PhotoCacheKey(folder.File("b.png"), 10, 5, PhotoSteps{}), key);
}

TEST(PhotoCache, DamagedOrForeignEntriesAreRemovedNotTrusted) {
    TempDir folder;
    const std::string cacheFolder = folder.File("cache");
    PhotoCache cache(cacheFolder, PhotoCacheDefaultLimit);
    std::string reason;
    ASSERT_TRUE(cache.Store(7, Picture(7), reason)) << reason;
    const std::string entry = Entries(cacheFolder).at(0);
    const PackBytes sound = ReadAll(entry);
    RawRecord wrongSize = SoundRecord(1, ShowWidth, ShowHeight - 1);
    RawRecord colour = SoundRecord(1, ShowWidth, ShowHeight, 24);
    const struct {
        const char* name;
        PackBytes bytes;
    } cases[] = {
        {"cut short", PackBytes(sound.begin(), sound.end() - 100)},
        {"empty", {}},
        {"text", PackBytes(20, 'x')},
        {"a pack of small pictures", MakePack({SoundRecord(1), SoundRecord(2), SoundRecord(3)})},
        {"a picture of another size", MakePack({wrongSize, SoundRecord(1, 16, 12)})},
        {"a colour picture", MakePack({colour, SoundRecord(1, 16, 12)})},
        {"one record more",
         [&] {
             PackBytes longer = sound;
             AppendRecord(longer, SoundRecord(1));
             return longer;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
    PhotoCache cache(cacheFolder, EntryBytes * 7 / 2); // room for three entries and a half
    std::string reason;
    PhotoPicture picture;
    for (uint64_t key = 1; key <= 8; ++key) {
        ASSERT_TRUE(cache.Store(key, Picture(uint8_t(key)), reason)) << reason;
        ASSERT_TRUE(cache.Load(1, picture, true)) << key; // entry 1 stays in use
        EXPECT_LE(cache.Bytes(), EntryBytes * 7 / 2);
        EXPECT_LE(Entries(cacheFolder).size(), 3u);
    }
    EXPECT_TRUE(cache.Load(8, picture, false));
    EXPECT_TRUE(cache.Load(1, picture, false));
    EXPECT_FALSE(cache.Load(2, picture, false));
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
        {nullptr, nullptr, ""},
    };
    const std::string cache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& c : cases) {
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(PhotoCacheFolder(), c.folder);
    }
    cache.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    home.empty() ? unsetenv("HOME") : setenv("HOME", home.c_str(), 1);
}
