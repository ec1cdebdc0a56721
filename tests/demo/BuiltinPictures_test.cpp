// The built-in pictures as the show takes them: drawn at the size asked for without the show
// waiting, kept for the next start, turned to a new size, drawn ahead, and shown even where
// nothing can be kept.
#include "framework/demo/BuiltinPictures.h"

#include "framework/demo/DemoPictures.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<uint8_t> Drawn(int index, int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    EXPECT_TRUE(DemoDraw(index, width, height, pixels.data()));
    return pixels;
}

// The picture as the show gets it, asked for once a frame until it is ready (a minute at most:
// a hang, not a speed limit); empty when it never was.
std::vector<uint8_t> Take(BuiltinPictures& pictures, size_t index, int32_t width, int32_t height) {
    QownedImage picture;
    const bool ready = WaitFor(
        [&] { return pictures.TryTake(index, width, height, picture.img) == BuiltinTake::Ready; },
        60000);
    if (!ready) return {};
    EXPECT_EQ(picture.img.width, width);
    EXPECT_EQ(picture.img.height, height);
    EXPECT_EQ(picture.img.bitsPerPixel, 8);
    Qpalette grey;
    ImgGreyPalette(grey);
    EXPECT_EQ(std::memcmp(&picture.img.palette, &grey, sizeof grey), 0) << "not the grey palette";
    return std::vector<uint8_t>(picture.img.data, picture.img.data + picture.img.size);
}

TEST(BuiltinPictures, EachPictureComesAtTheSizeAskedForWithoutTheShowWaiting) {
    TempDir cache;
    BuiltinPictures pictures(cache.Path());
    ASSERT_EQ(pictures.Count(), size_t(DemoPictureCount()));
    EXPECT_STREQ(pictures.Name(0), DemoPictureName(0));
    QownedImage picture;
    // The first answer comes at once, before anything is drawn.
    EXPECT_EQ(pictures.TryTake(3, 160, 90, picture.img), BuiltinTake::Pending);
    EXPECT_EQ(Take(pictures, 3, 160, 90), Drawn(3, 160, 90));
    EXPECT_EQ(Take(pictures, 5, 160, 90), Drawn(5, 160, 90));
    // The output turned: portrait, then back.
    EXPECT_EQ(Take(pictures, 5, 90, 160), Drawn(5, 90, 160));
    EXPECT_EQ(Take(pictures, 3, 160, 90), Drawn(3, 160, 90));
}

// A picture asked for and then given up for another, or at a size no longer wanted, is not
// handed over later in its place.
TEST(BuiltinPictures, OnlyThePictureAskedForLastIsHandedOver) {
    TempDir cache;
    BuiltinPictures pictures(cache.Path());
    QownedImage picture;
    EXPECT_EQ(pictures.TryTake(15, 1920, 1080, picture.img), BuiltinTake::Pending);
    EXPECT_EQ(pictures.TryTake(15, 192, 108, picture.img), BuiltinTake::Pending);
    EXPECT_EQ(pictures.TryTake(2, 192, 108, picture.img), BuiltinTake::Pending);
    EXPECT_EQ(Take(pictures, 2, 192, 108), Drawn(2, 192, 108));
    EXPECT_EQ(Take(pictures, 15, 192, 108), Drawn(15, 192, 108));
}

// What the first start drew, the next reads from the cache: here an entry put in its place
// shows that the picture came from there.
TEST(BuiltinPictures, TheNextStartTakesThePicturesFromTheCache) {
    TempDir cache;
    {
        BuiltinPictures pictures(cache.Path());
        ASSERT_EQ(Take(pictures, 1, 120, 80), Drawn(1, 120, 80));
    }
    std::vector<uint8_t> kept(120 * 80, 77);
    std::string why;
    ASSERT_TRUE(BuiltinCache(cache.Path(), BuiltinCacheDefaultLimit).Store(1, 120, 80, kept, why));
    BuiltinPictures pictures(cache.Path());
    EXPECT_EQ(Take(pictures, 1, 120, 80), kept);
}

// After the first picture, the others at that size are drawn ahead into the cache.
TEST(BuiltinPictures, TheOtherPicturesAreDrawnAheadIntoTheCache) {
    TempDir cache;
    BuiltinPictures pictures(cache.Path());
    ASSERT_FALSE(Take(pictures, 0, 64, 48).empty());
    BuiltinCache kept(cache.Path(), BuiltinCacheDefaultLimit);
    EXPECT_TRUE(WaitFor(
        [&] {
            for (int index = 0; index < DemoPictureCount(); ++index)
                if (!kept.Has(index, 64, 48)) return false;
            return true;
        },
        60000));
    for (int index = 0; index < DemoPictureCount(); ++index) {
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(kept.Load(index, 64, 48, pixels)) << index;
        EXPECT_EQ(pixels, Drawn(index, 64, 48)) << DemoPictureName(index);
    }
}

TEST(BuiltinPictures, ACacheThatCannotBeWrittenStillGivesEveryPictureAndSaysSo) {
    TempDir temp;
    WriteFile(temp.File("file"), "");
    BuiltinPictures pictures(temp.File("file/builtin"));
    EXPECT_EQ(Take(pictures, 4, 100, 100), Drawn(4, 100, 100));
    EXPECT_EQ(Take(pictures, 4, 100, 100), Drawn(4, 100, 100)) << "drawn again when asked again";
    std::vector<std::string> notes;
    pictures.TakeNotes(notes);
    std::string said;
    for (const std::string& line : notes)
        said += line + "\n";
    EXPECT_NE(said.find("Built-in picture not kept: cannot write the cache entry " +
                        temp.File("file/builtin/")),
              std::string::npos)
        << said;
}

} // namespace
