#include "framework/photo/PhotoConvert.h"

#include "framework/pack/ShowPicture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

DecodedImage Noise(int32_t width, int32_t height, uint32_t seed) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    const size_t bytes = size_t(width) * size_t(height) * 3;
    image.pixels.reset(new uint8_t[bytes]);
    for (size_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        image.pixels[i] = uint8_t(seed >> 24);
    }
    return image;
}

// A GIF whose screen and only frame declare width x height, with one code of pixel data.
PackBytes HostileGifBytes(uint32_t width, uint32_t height) {
    PackBytes out{'G', 'I', 'F', '8', '9', 'a'};
    PutLe(out, width, 2);
    PutLe(out, height, 2);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff}); // two colours
    out.push_back(0x2c);
    PutLe(out, 0, 4);
    PutLe(out, width, 2);
    PutLe(out, height, 2);
    out.insert(out.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3b});
    return out;
}

// A TGA header declaring width x height, run-length coded, with one run of pixels.
PackBytes HostileTgaBytes(uint32_t width, uint32_t height) {
    PackBytes out{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLe(out, width, 2);
    PutLe(out, height, 2);
    out.insert(out.end(), {24, 0x20, 0xff, 1, 2, 3});
    return out;
}

} // namespace

// The background conversion must give the very bytes a pack record gets from ImgToShow, so that
// a folder shows what a pack built from it shows.
TEST(PhotoConvert, PlainPictureIsThePackPipelinesShowPicture) {
    const struct {
        int32_t width, height;
    } sizes[] = {{64, 48}, {640, 480}, {641, 479}, {1500, 700}, {300, 1200}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const DecodedImage image = Noise(size.width, size.height, uint32_t(size.width));
        PhotoPicture photo;
        PhotoFromDecoded(image, PhotoSteps{}, photo);

        QownedImage record;
        ImgAlloc(record.img, size.width, size.height, 24);
        std::memcpy(record.img.data, image.pixels.get(), size_t(record.img.size));
        ImgToShow(record.img);
        ASSERT_EQ(photo.grey.size(), size_t(ShowWidth) * ShowHeight);
        EXPECT_EQ(std::memcmp(record.img.data, photo.grey.data(), photo.grey.size()), 0);
        EXPECT_EQ(photo.thumbnail, PhotoThumbnailOf(photo.grey));
    }
}

TEST(PhotoConvert, StopsBetweenStripsWhenAsked) {
    TempDir folder;
    const std::string path = folder.File("waves.png");
    ASSERT_TRUE(SaveVips(Waves(640, 480, 1), path, VipsPng));
    PhotoPicture picture;
    std::string reason;
    int asked = 0;
    EXPECT_FALSE(PhotoConvert(path, PhotoSteps{}, picture, reason, [&] { return ++asked == 3; }));
    EXPECT_EQ(reason, "stopped");
    EXPECT_EQ(asked, 3);

    asked = 0;
    ASSERT_TRUE(PhotoConvert(path, PhotoSteps{}, picture, reason, [&] { return ++asked < 0; }))
        << reason;
    EXPECT_GT(asked, 10); // asked all along the picture, not once
}

// A file of a few bytes must not cost the show hundreds of MB: what a photo takes to decode
// (its pixels, and the decoder's own copy of them) is counted from its header, and a photo over
// the show's budget is skipped before anything is decoded.
TEST(PhotoConvert, PhotosOverTheMemoryBudgetAreSkippedFromTheirHeader) {
    const struct {
        const char* file;
        PackBytes bytes;
        bool over;
    } cases[] = {
        {"huge.png", HostilePngBytes(10000, 10000), true}, // 300 MB of pixels
        {"huge.gif", HostileGifBytes(8000, 8000), true},   // 192 MB, and the GIF's frame 256 MB
        {"huge.tga", HostileTgaBytes(6000, 6000), true},   // 108 MB, and ImageMagick's 288 MB
        {"large.gif", HostileGifBytes(4000, 4000), false},
        {"large.tga", HostileTgaBytes(3000, 3000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir folder;
        const std::string path = WriteBytes(folder.File(c.file), c.bytes);
        PhotoPicture picture;
        std::string reason;
        const bool converted = PhotoConvert(path, PhotoSteps{}, picture, reason);
        const bool over = !converted && reason.find(" MB of memory to decode, more than the 256 "
                                                    "MB a show decodes with") != std::string::npos;
        EXPECT_EQ(over, c.over) << reason;
    }
}
