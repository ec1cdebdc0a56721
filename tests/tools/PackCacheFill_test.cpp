/*
 * Fills a cache with vorlapack's cache command, then plays the same photos through PhotoFolder to
 * show that both use the same entries. CacheHome redirects XDG_CACHE_HOME before the first run, so
 * the tool's entries land in the test's folder, and the show is given that path directly. The
 * inode sets link the steps: one is taken after a fill and must be unchanged after the show of the
 * same size.
 */
#include "tools/PackCacheFill.h"

#include "framework/photo/PhotoFolder.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PackToolKit.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace {

// Points the cache at a folder of the test for the life of the object.
class CacheHome {
  public:
    explicit CacheHome(const std::string& folder) {
        // The old value is copied before setenv runs, as setenv may invalidate the pointer getenv
        // returned. had_ keeps an unset variable apart from an empty one, so the destructor can
        // restore either state.
        const char* old = std::getenv("XDG_CACHE_HOME");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    ~CacheHome() { had_ ? setenv("XDG_CACHE_HOME", old_.c_str(), 1) : unsetenv("XDG_CACHE_HOME"); }

  private:
    bool had_ = false;
    std::string old_;
};

} // namespace

// The cache vorlapack fills is the one the show's folder reads: nothing is converted again.
TEST(PackCacheFill, FillsTheCacheTheShowsFolderUses) {
    TempDir folder;
    const CacheHome home(folder.File("xdg"));
    const std::string photos = folder.File("photos");
    std::filesystem::create_directories(photos + "/sub");
    ASSERT_TRUE(SaveVips(Waves(320, 240, 1), photos + "/a.png", VipsPng));
    ASSERT_TRUE(SaveVips(Waves(800, 600, 2), photos + "/sub/b.jpg", VipsJpeg));
    const std::string junk = WriteBytes(photos + "/notes.txt", PackBytes(30, 'x'));

    const ToolRun first = Vorlapack({"cache", photos});
    EXPECT_EQ(first.status, 0) << first.err;
    const std::string cache = folder.File("xdg/vorlatic-effect");
    EXPECT_NE(first.err.find("vorlapack: skipped '" + junk + "': not an image"), std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("vorlapack: cached 2 pictures in '" + cache +
                             "', 0 were there already; skipped 1 files: '" + junk + "'"),
              std::string::npos)
        << first.err;
    const std::set<ino_t> entries = InodesIn(cache);
    EXPECT_EQ(entries.size(), 2u);

    // The trailing slash must not show up doubled in the message, and --quiet must leave the
    // skipped file's line as the only output.
    const ToolRun again = Vorlapack({"cache", "--quiet", photos + "/"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "vorlapack: skipped '" + photos +
                             "/notes.txt': not an image, or not in "
                             "a format vorlapack reads\n");

    // The show on a screen of the size filled (1920 x 1080 unless told) finds every photo there,
    // and converts none again; another screen's size and fit gets entries of its own.
    auto played = [&](const PhotoFrame& frame) {
        PhotoFolderOptions options;
        options.folder = photos;
        options.frame = frame;
        options.cacheFolder = cache;
        PhotoFolder show(options);
        // One deadline covers the walk and all the takes, so a picture stuck at Pending ends as
        // not shown instead of hanging the test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!show.FirstWalkDone() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(show.Count(), 3u); // the text file too, until it is asked for
        int shown = 0;
        for (size_t i = 0; i < show.Count(); ++i) {
            QownedImage picture;
            PhotoTake take = PhotoTake::Pending;
            while ((take = show.TryTake(i, picture.img)) == PhotoTake::Pending &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            shown += take == PhotoTake::Ready ? 1 : 0;
        }
        EXPECT_EQ(shown, 2);
    };
    played({1920, 1080, false});
    EXPECT_EQ(InodesIn(cache), entries);
    // --whole matches the true in the frame played below. Two new entries join the two old ones,
    // which makes four.
    const ToolRun other = Vorlapack({"cache", "--quiet", "--size", "800x600", "--whole", photos});
    EXPECT_EQ(other.status, 0) << other.err;
    const std::set<ino_t> both = InodesIn(cache);
    EXPECT_EQ(both.size(), 4u);
    played({800, 600, true});
    EXPECT_EQ(InodesIn(cache), both);
    // Malformed or out-of-range sizes are usage errors, status 2; a missing folder below is a
    // failure of the run, status 1.
    for (const char* size : {"800", "0x600", "800x", "7681x10", "axb"})
        EXPECT_EQ(Vorlapack({"cache", "--size", size, photos}).status, 2) << size;

    EXPECT_EQ(Vorlapack({"cache", folder.File("missing")}).status, 1);
    EXPECT_EQ(Vorlapack({"cache"}).status, 2);
}
