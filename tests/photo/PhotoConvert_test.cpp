#include "framework/photo/PhotoConvert.h"

#include "framework/pack/ShowPicture.h"
#include "tests/support/ImageFiles.h"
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
