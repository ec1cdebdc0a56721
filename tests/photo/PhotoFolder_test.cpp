#include "framework/photo/PhotoFolder.h"

#include "framework/pack/ShowPicture.h"
#include "tests/support/ChildRun.h"
#include "tests/support/HeldReads.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes allocated now (sanitizer/allocator_interface.h).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Polls `done` until it holds or `seconds` pass (a hang, not a speed limit).
// The output the photos are converted for: not the pack's shape, so that nothing of the pack's
// 640 x 480 slips in.
constexpr PhotoFrame Frame{480, 270, false};

bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The picture the show gets for `index`, asked for as the show asks: once a frame.
std::vector<uint8_t> Take(PhotoFolder& photos, size_t index) {
    QownedImage picture;
    PhotoTake answer = PhotoTake::Pending;
    WaitFor([&] { return (answer = photos.TryTake(index, picture.img)) != PhotoTake::Pending; });
    if (answer != PhotoTake::Ready) return {};
    EXPECT_EQ(picture.img.width, Frame.width);
    EXPECT_EQ(picture.img.height, Frame.height);
    EXPECT_EQ(picture.img.bitsPerPixel, ShowBits);
    return std::vector<uint8_t>(picture.img.data, picture.img.data + size_t(picture.img.size));
}

std::vector<uint8_t> Converted(const std::string& path, const PhotoSteps& steps) {
    PhotoPicture picture;
    std::string reason;
    EXPECT_TRUE(PhotoConvert(path, Frame, steps, picture, reason)) << reason;
    return picture.grey;
}

std::string Notes(PhotoFolder& photos) {
    std::vector<std::string> lines;
    photos.TakeNotes(lines);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

PhotoFolderOptions Options(const TempDir& folder) {
    PhotoFolderOptions options;
    options.folder = folder.File("photos");
    options.frame = Frame;
    options.cacheFolder = folder.File("cache");
    std::filesystem::create_directories(options.folder);
    return options;
}

std::string Png(const std::string& path, int seed, int width = 320, int height = 240) {
    EXPECT_TRUE(SaveVips(Waves(width, height, seed), path, VipsPng));
    return path;
}

// `count` photos "a.png", "b.png", ... of seeds 1, 2, ... in the options' folder; their paths.
std::vector<std::string> Photos(const PhotoFolderOptions& options, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(Png(options.folder + "/" + char('a' + i) + ".png", i + 1));
    return paths;
}

// Runs `body` in a child process as an ordinary user, to whom a file without rights is
// unreadable, for at most two minutes; its exit status (0: every check in it held).
int AsUser(const std::function<int()>& body) {
    return RunInChild(body, Unprivileged, 120);
}

// The test's side of a test that runs its body again in a child (RunThisTestHeld) while the
// child's decode of the 1000 x 1000 photo `name` in a new folder (Options) is held in its
// middle: for good, or until the child makes the file $VORLA_HOLD_RELEASE when `releasable`.
void RunWithDecodeHeld(const std::string& name, bool releasable) {
    TempDir folder;
    const PhotoFolderOptions options = Options(folder);
    const std::string path = options.folder + "/" + name;
    ASSERT_TRUE(SaveVips(Noise(1000, 1000), path, VipsPng));
    const HeldReads hold{name, int64_t(std::filesystem::file_size(path) / 2), folder.File("held"),
                         releasable ? folder.File("release") : ""};
    const std::string output = folder.File("output.txt");
    EXPECT_EQ(RunThisTestHeld(hold, {{"VORLA_HELD_FOLDER", folder.Path()}}, output), 0)
        << ReadFile(output);
}

// The child's side: the options of the folder that RunWithDecodeHeld made.
PhotoFolderOptions HeldOptions() {
    const std::string held = std::getenv("VORLA_HELD_FOLDER");
    PhotoFolderOptions options;
    options.folder = held + "/photos";
    options.frame = Frame;
    options.cacheFolder = held + "/cache";
    return options;
}

// Bytes of heap in use now (under AddressSanitizer, its own count: freed blocks wait in its
// quarantine, which the process's resident size would include).
size_t HeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

} // namespace

// Everything but two photos is skipped, each with its reason (files that cannot be pictures as
// they are listed, the others when they are asked for); the walk ends, the photos play, and
// memory stays bounded. Run as an ordinary user, to whom a file without rights is unreadable.
TEST(PhotoFolder, HostileFolderIsWalkedAndSkippedWithNotes) {
    TempDir folder;
    const PhotoFolderOptions options = Options(folder);
    const std::string photos = options.folder;
    const std::string good = Png(photos + "/good.png", 1);
    std::filesystem::create_directories(photos + "/sub/many");
    const std::string nested = Png(photos + "/sub/nested.png", 2);
    std::filesystem::create_directory_symlink("..", photos + "/sub/loop");
    ASSERT_EQ(mkfifo((photos + "/pipe.png").c_str(), 0644), 0);
    WriteBytes(photos + "/huge.png", HostilePngBytes(40000, 40000));
    std::vector<uint8_t> jpeg;
    {
        const std::string whole = folder.File("whole.jpg");
        ASSERT_TRUE(SaveVips(Waves(320, 240, 3), whole, VipsJpeg));
        jpeg = ReadAll(whole);
    }
    WriteBytes(photos + "/cut.jpg", PackBytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)));
    const std::string locked = Png(photos + "/locked.png", 4);
    chmod(locked.c_str(), 0);
    for (int i = 0; i < 100000; ++i)
        close(open((photos + "/sub/many/" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder.Path()))
        if (item.is_directory()) chmod(item.path().c_str(), 0777);
    chmod(folder.Path().c_str(), 0777);

    const std::vector<std::string> expected = {
        "'" + photos + "/pipe.png': a FIFO, not an image file",
        "'" + photos + "/huge.png': declares 40000 x 40000 pixels",
        "'" + photos + "/cut.jpg': truncated or damaged JPEG file",
        "'" + locked + "': Permission denied", "'" + photos + "/sub/many/99999': empty file"};
    const int status = AsUser([&] {
        const size_t before = HeapBytes();
        size_t peak = before;
        std::vector<bool> noted(expected.size());
        PhotoFolder folderShow(options);
        // The notes are taken at every poll, as the show takes them at every frame.
        const auto poll = [&] {
            std::vector<std::string> lines;
            folderShow.TakeNotes(lines);
            for (const std::string& line : lines)
                for (size_t i = 0; i < expected.size(); ++i)
                    noted[i] = noted[i] || line.find(expected[i]) != std::string::npos;
            peak = std::max(peak, HeapBytes());
            return folderShow.FirstWalkDone();
        };
        if (!WaitFor(poll)) return 1;
        std::set<std::string> shown;
        for (size_t i = 0; i < folderShow.Count(); ++i) {
            const std::vector<uint8_t> taken = Take(folderShow, i);
            if (taken.empty()) continue;
            if (taken != Converted(folderShow.Name(i), options.steps)) return 4;
            shown.insert(folderShow.Name(i));
        }
        poll();
        if (shown != std::set<std::string>{good, nested}) return 2;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!noted[i]) {
                std::fprintf(stderr, "no note %s\n", expected[i].c_str());
                return 3;
            }
        // A hundred thousand names are never held at once: they would take tens of MB.
        if (peak - before > size_t(32) << 20) {
            std::fprintf(stderr, "heap grew by %zu bytes\n", peak - before);
            return 5;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(PhotoFolder, CacheIsReusedInvalidatedByAChangeAndRebuiltWhenDamaged) {
    TempDir folder;
    PhotoFolderOptions options = Options(folder);
    const std::string first = Photos(options, 2)[0];
    const auto takeAll = [&](PhotoFolder& photos) {
        for (size_t i = 0; i < photos.Count(); ++i)
            EXPECT_EQ(Take(photos, i), Converted(photos.Name(i), options.steps)) << i;
    };
    std::set<ino_t> entries;
    {
        PhotoFolder photos(options);
        ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
        ASSERT_EQ(photos.Count(), 2u);
        takeAll(photos);
        entries = InodesIn(options.cacheFolder);
        ASSERT_EQ(entries.size(), 2u);
    }
    {
        // Reused: nothing written again.
        PhotoFolder photos(options);
        ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
        EXPECT_EQ(photos.Count(), 2u);
        takeAll(photos);
        EXPECT_EQ(InodesIn(options.cacheFolder), entries);
    }
    // A changed file gets a new entry and its new picture.
    Png(first, 3);
    const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 5, 0}};
    utimensat(AT_FDCWD, first.c_str(), later, 0);
    {
        PhotoFolder photos(options);
        ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
        ASSERT_EQ(photos.Count(), 2u);
        takeAll(photos);
        EXPECT_EQ(InodesIn(options.cacheFolder).size(), 3u);
    }
    // Damaged entries: the show still gets the right pictures, and the entries are sound again.
    {
        PhotoFolder photos(options);
        ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
        for (const auto& item : std::filesystem::directory_iterator(options.cacheFolder))
            std::filesystem::resize_file(item.path(), 1000);
        takeAll(photos);
    }
    PhotoCache cache(options.cacheFolder, options.cacheLimit);
    for (const std::string name : {"a.png", "b.png"}) {
        const std::string path = options.folder + "/" + name;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        PhotoPicture picture;
        EXPECT_TRUE(
            cache.Load(PhotoCacheKey(path, info.st_size,
                                     info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec,
                                     options.frame, options.steps),
                       picture, true))
            << name;
    }
}

TEST(PhotoFolder, NearDuplicatesAreShownOnceAndNewFilesJoinLater) {
    TempDir folder;
    PhotoFolderOptions options = Options(folder);
    options.rescanSeconds = 0;
    Png(options.folder + "/wall-1920.png", 5, 1920, 1200);
    Png(options.folder + "/wall-1280.png", 5, 1280, 800);
    Png(options.folder + "/wall-800.png", 5, 800, 500);
    PhotoFolder photos(options);
    ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
    ASSERT_EQ(photos.Count(), 3u);
    int shown = 0;
    for (size_t i = 0; i < photos.Count(); ++i)
        shown += Take(photos, i).empty() ? 0 : 1;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(photos.Dropped().size(), 2u);
    EXPECT_NE(Notes(photos).find(": the same picture as '" + options.folder + "/wall-"),
              std::string::npos);

    const std::string added = Png(options.folder + "/added.png", 6);
    ASSERT_TRUE(WaitFor([&] { return photos.Count() == 4; }));
    EXPECT_EQ(photos.Name(3), added);
    EXPECT_EQ(Take(photos, 3), Converted(added, options.steps));
    QownedImage none;
    EXPECT_EQ(photos.TryTake(4, none.img), PhotoTake::Gone);
}

// Listing costs no conversion: only the pictures the show asks for, and those it names as its
// next ones, are converted, in the cache once; the others are left alone.
TEST(PhotoFolder, OnlyThePicturesTheShowNamesAreConverted) {
    TempDir folder;
    PhotoFolderOptions options = Options(folder);
    for (int seed = 0; seed < 12; ++seed)
        Png(options.folder + "/p" + std::to_string(seed) + ".png", seed);
    PhotoFolder photos(options);
    ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
    ASSERT_EQ(photos.Count(), 12u);
    EXPECT_TRUE(InodesIn(options.cacheFolder).empty()) << "the walk converted photos";
    photos.Prepare({3, 4});
    EXPECT_EQ(Take(photos, 5), Converted(photos.Name(5), options.steps));
    for (const size_t index : {3, 4})
        EXPECT_EQ(Take(photos, index), Converted(photos.Name(index), options.steps)) << index;
    EXPECT_EQ(InodesIn(options.cacheFolder).size(), 3u);
}

// The photo is rewritten in place while its decode is held in the middle of the old bytes
// (in a child process, where the reads can be held): the folder ends with the new picture.
TEST(PhotoFolder, AFileRewrittenWhileDecodedEndsAsItsNewPicture) {
    if (!ReadsAreHeld()) {
        RunWithDecodeHeld("photo.png", true);
        return;
    }
    PhotoFolderOptions options = HeldOptions();
    options.rescanSeconds = 0;
    const std::string path = options.folder + "/photo.png";
    const PackBytes replacement = ReadAll(Png(options.folder + "/../other.png", 7));
    PhotoFolder photos(options);
    QownedImage picture;
    ASSERT_TRUE(WaitFor([&] { return photos.Count() == 1; }));
    photos.TryTake(0, picture.img); // its decode begins
    ASSERT_TRUE(WaitFor([] { return FileExists(std::getenv("VORLA_HOLD_MARK")); }));
    WriteBytes(path, replacement); // in place, under the decoder's feet
    WriteFile(std::getenv("VORLA_HOLD_RELEASE"), "");
    const std::vector<uint8_t> expected = Converted(path, options.steps);
    EXPECT_TRUE(WaitFor([&] { return photos.Count() == 1 && Take(photos, 0) == expected; }));
    EXPECT_EQ(photos.Count(), 1u);
}

// The process ends after the folder is let go, even while a picture's decode is held in its
// middle for good: the decode is left to a thread the process need not wait for.
TEST(PhotoFolder, StopReturnsPromptlyInTheMiddleOfADecode) {
    if (!ReadsAreHeld()) {
        RunWithDecodeHeld("large.png", false);
        return;
    }
    const PhotoFolderOptions options = HeldOptions();
    auto photos = std::make_unique<PhotoFolder>(options);
    QownedImage picture;
    ASSERT_TRUE(WaitFor([&] { return photos->Count() == 1; }));
    photos->TryTake(0, picture.img); // its decode begins
    ASSERT_TRUE(WaitFor([] { return FileExists(std::getenv("VORLA_HOLD_MARK")); }));
    photos.reset();
    // Ends here: a process that waited for the held decode would never end.
}

// The cache only saves work: where it cannot be written, every photo is still shown, each
// converted again when it is, and one note says so.
TEST(PhotoFolder, PhotosAreShownWhenTheCacheCannotBeWritten) {
    TempDir folder;
    const PhotoFolderOptions base = Options(folder);
    Photos(base, 2);
    const std::string readOnly = folder.File("read-only");
    std::filesystem::create_directories(readOnly + "/vorlatic-effect");
    WriteBytes(folder.File("a-file"), PackBytes(10, 1));
    chmod(folder.Path().c_str(), 0777);
    chmod(base.folder.c_str(), 0777);
    chmod(readOnly.c_str(), 0555);
    chmod((readOnly + "/vorlatic-effect").c_str(), 0555);
    const struct {
        const char* name;
        std::string cacheFolder;
    } cases[] = {
        {"a read-only cache folder", readOnly + "/vorlatic-effect"},
        {"under a read-only folder", readOnly + "/cache/vorlatic-effect"},
        {"a file", folder.File("a-file")},
        {"under a file", folder.File("a-file") + "/vorlatic-effect"},
        {"none", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFolderOptions options = base;
        options.cacheFolder = c.cacheFolder;
        const int status = AsUser([&] {
            PhotoFolder photos(options);
            if (!WaitFor([&] { return photos.FirstWalkDone(); })) return 1;
            if (photos.Count() != 2) return 2;
            // Each photo twice: the second time it is converted again, too.
            for (int round = 0; round < 2; ++round)
                for (size_t i = 0; i < photos.Count(); ++i)
                    if (Take(photos, i) != Converted(photos.Name(i), options.steps)) return 3;
            const std::string notes = Notes(photos);
            if (notes.find("pictures are not kept in the cache (") == std::string::npos ||
                notes.find("skipped") != std::string::npos) {
                std::fprintf(stderr, "notes: %s\n", notes.c_str());
                return 4;
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

// A user deletes a photo so that it is not shown: it is not, and its converted picture goes
// from the cache, whether the show asks for it before the next walk or the walk misses it first.
// Put back, it is shown again.
TEST(PhotoFolder, ADeletedPhotoIsNoLongerShownNorKept) {
    TempDir folder;
    PhotoFolderOptions options = Options(folder);
    const std::vector<std::string> paths = Photos(options, 3);
    const std::string &first = paths[0], &second = paths[1], &third = paths[2];
    const auto indexOf = [](PhotoFolder& photos, const std::string& path) {
        for (size_t i = 0; i < photos.Count(); ++i)
            if (photos.Name(i) == path) return i;
        return size_t(-1);
    };
    {
        options.rescanSeconds = 3600; // no walk but the first
        PhotoFolder photos(options);
        ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
        ASSERT_EQ(photos.Count(), 3u);
        for (size_t i = 0; i < photos.Count(); ++i)
            ASSERT_EQ(Take(photos, i), Converted(photos.Name(i), options.steps));
        ASSERT_EQ(InodesIn(options.cacheFolder).size(), 3u);
        std::filesystem::remove(first);
        QownedImage picture;
        PhotoTake answer = PhotoTake::Pending;
        WaitFor([&] {
            return (answer = photos.TryTake(indexOf(photos, first), picture.img)) !=
                   PhotoTake::Pending;
        });
        EXPECT_EQ(answer, PhotoTake::Gone);
        // The show hears "gone" at once; the entry goes right after, before the note says so.
        std::string notes;
        EXPECT_TRUE(WaitFor([&] {
            notes += Notes(photos);
            return notes.find("'" + first + "' is gone") != std::string::npos;
        })) << notes;
        EXPECT_EQ(InodesIn(options.cacheFolder).size(), 2u);
    }
    options.rescanSeconds = 0;
    PhotoFolder photos(options);
    ASSERT_TRUE(WaitFor([&] { return photos.FirstWalkDone(); }));
    ASSERT_EQ(photos.Count(), 2u);
    const size_t deleted = indexOf(photos, second);
    ASSERT_EQ(Take(photos, deleted), Converted(second, options.steps));
    const PackBytes bytes = ReadAll(second);
    struct stat before {};
    ASSERT_EQ(stat(second.c_str(), &before), 0);
    std::filesystem::remove(second);
    std::string notes;
    EXPECT_TRUE(WaitFor([&] {
        notes += Notes(photos);
        return notes.find("'" + second + "' is gone") != std::string::npos;
    }));
    EXPECT_EQ(InodesIn(options.cacheFolder).size(), 1u);
    QownedImage picture;
    EXPECT_EQ(photos.TryTake(deleted, picture.img), PhotoTake::Gone);
    EXPECT_EQ(Take(photos, indexOf(photos, third)), Converted(third, options.steps));
    // Unchanged when it comes back (size and time restored, as from the wastebasket).
    WriteBytes(second, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, second.c_str(), times, 0), 0);
    EXPECT_TRUE(WaitFor([&] { return photos.TryTake(deleted, picture.img) != PhotoTake::Gone; }));
    EXPECT_EQ(Take(photos, deleted), Converted(second, options.steps));
    EXPECT_EQ(photos.Count(), 2u);
}
