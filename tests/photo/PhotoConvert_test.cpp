#include "framework/photo/PhotoConvert.h"

#include "framework/image/ImgBasic.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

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

uint8_t GreyOf(uint8_t level) {
    const uint8_t colour[3] = {level, level, level};
    uint8_t grey = 0;
    ImgGreyPixels(colour, &grey, 1);
    return grey;
}

uint8_t At(const PhotoPicture& picture, int32_t x, int32_t y) {
    return picture.grey[size_t(y) * size_t(picture.width) + size_t(x)];
}

// The rows from the top (or bottom) that are all level 0.
int32_t BarRows(const PhotoPicture& picture, bool fromTop) {
    int32_t rows = 0;
    for (int32_t i = 0; i < picture.height; ++i) {
        const int32_t y = fromTop ? i : picture.height - 1 - i;
        const auto row = picture.grey.begin() + long(y) * picture.width;
        if (std::any_of(row, row + picture.width, [](uint8_t v) { return v != 0; })) break;
        ++rows;
    }
    return rows;
}

// Stripes seen along row y: the widths of the runs of one level, and how many there are.
std::vector<int32_t> Runs(const PhotoPicture& picture, int32_t y) {
    std::vector<int32_t> runs{1};
    for (int32_t x = 1; x < picture.width; ++x) {
        if (At(picture, x, y) == At(picture, x - 1, y))
            ++runs.back();
        else
            runs.push_back(1);
    }
    return runs;
}

} // namespace

// A photo fills the screen: scaled to cover it and cut evenly at the two edges that overflow, or
// with "fit whole photo" shown whole with even bars of level 0.
TEST(PhotoConvert, PhotoCoversTheFrameOrIsShownWholeWithBars) {
    const DecodedImage wide = DecodedOf(EdgeTones(640, 360, 60, 220)); // 16:9
    const uint8_t left = GreyOf(60), right = GreyOf(220), middle = GreyOf(128);
    const struct {
        PhotoFrame frame;
        bool edgesShown; // both tones reach the left and right edges
        int32_t barRows; // above and below each
    } cases[] = {
        {{1920, 1080, false}, true, 0},  // same shape: all of it, enlarged
        {{1280, 720, true}, true, 0},    // whole, same shape: no bars
        {{320, 180, false}, true, 0},    // reduced
        {{1024, 768, true}, true, 96},   // 4:3, whole: 1024 x 576 between bars of 96 rows
        {{1024, 768, false}, false, 0},  // 4:3, covered: the sides are cut
        {{1080, 1920, false}, false, 0}, // portrait: only the middle of the photo
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width) + " x " + std::to_string(c.frame.height) +
                     (c.frame.whole ? " whole" : " covered"));
        PhotoPicture picture;
        PhotoFromDecoded(wide, c.frame, PhotoSteps{}, picture);
        ASSERT_EQ(picture.width, c.frame.width);
        ASSERT_EQ(picture.height, c.frame.height);
        ASSERT_EQ(picture.grey.size(), size_t(c.frame.width) * size_t(c.frame.height));
        EXPECT_EQ(BarRows(picture, true), c.barRows);
        EXPECT_EQ(BarRows(picture, false), c.barRows);
        for (int32_t y : {c.barRows, c.frame.height / 2, c.frame.height - 1 - c.barRows}) {
            EXPECT_EQ(At(picture, 0, y), c.edgesShown ? left : middle) << y;
            EXPECT_EQ(At(picture, c.frame.width - 1, y), c.edgesShown ? right : middle) << y;
        }
        if (c.edgesShown) {
            // Each tone takes its tenth of the width, give or take the blend between them.
            const auto row = picture.grey.begin() + long(c.frame.height / 2) * c.frame.width;
            const long leftRun =
                std::find_if(row, row + c.frame.width, [&](uint8_t v) { return v != left; }) - row;
            EXPECT_NEAR(double(leftRun), c.frame.width / 10.0, 3.0);
        }
    }
    // Cut evenly: the 4:3 cover keeps the middle, the tones are equally far beyond each edge.
    PhotoPicture covered;
    PhotoFromDecoded(DecodedOf(Stripes(640, 360, 2)), {360, 360, false}, PhotoSteps{}, covered);
    EXPECT_EQ(Runs(covered, 0).front(), Runs(covered, 0).back());
}

// A photo at the screen's own size is shown pixel for pixel: stripes 6 pixels wide stay 6 pixels
// wide, 160 pairs across 1920 pixels, with the show's flow steps too; finer stripes, 3 pixels
// wide, keep their contrast rather than turning into one flat grey.
TEST(PhotoConvert, PhotoAtTheScreensSizeKeepsItsShapeAndSharpness) {
    const PhotoFrame screen{1920, 1080, false};
    for (const PhotoSteps steps : {PhotoSteps{}, PhotoSteps::All()}) {
        SCOPED_TRACE(steps.Any() ? "flow steps" : "plain");
        PhotoPicture picture;
        PhotoFromDecoded(DecodedOf(Stripes(1920, 1080, 6)), screen, steps, picture);
        for (int32_t y : {0, 540, 1079}) {
            const std::vector<int32_t> runs = Runs(picture, y);
            EXPECT_EQ(runs.size(), 320u) << y;
            EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](int32_t r) { return r == 6; }));
        }

        PhotoFromDecoded(DecodedOf(Stripes(1920, 1080, 3)), screen, steps, picture);
        const std::vector<int32_t> runs = Runs(picture, 540);
        EXPECT_EQ(runs.size(), 640u);
        EXPECT_GE(std::abs(At(picture, 1, 540) - At(picture, 4, 540)), GreyOf(210) - GreyOf(40));
    }
}

// Made smaller, fine detail averages out evenly instead of aliasing into noise; made larger, a
// photo's levels are blended, not repeated in blocks.
TEST(PhotoConvert, ResamplingAveragesWhenReducingAndBlendsWhenEnlarging) {
    std::vector<uint8_t> checker(64 * 64);
    for (size_t i = 0; i < checker.size(); ++i)
        checker[i] = (i % 64 + i / 64) % 2 ? 200 : 0;
    std::vector<uint8_t> reduced(16 * 16);
    PhotoResample(checker.data(), 64, 64, 0, 0, 64, 64, reduced.data(), 16, 16);
    for (int32_t y = 1; y < 15; ++y) // inside: the edges are weighed with their mirror image
        for (int32_t x = 1; x < 15; ++x)
            EXPECT_NEAR(reduced[size_t(y) * 16 + size_t(x)], 100, 1) << x << ", " << y;

    const uint8_t pair[2] = {0, 240};
    std::vector<uint8_t> enlarged(16);
    PhotoResample(pair, 2, 1, 0, 0, 2, 1, enlarged.data(), 16, 1);
    EXPECT_EQ(enlarged.front(), 0);
    EXPECT_EQ(enlarged.back(), 240);
    EXPECT_TRUE(std::is_sorted(enlarged.begin(), enlarged.end()));
    EXPECT_GT(std::unique(enlarged.begin(), enlarged.end()) - enlarged.begin(), 8);

    // The same size is a copy.
    std::vector<uint8_t> same(checker.size());
    PhotoResample(checker.data(), 64, 64, 0, 0, 64, 64, same.data(), 64, 64);
    EXPECT_EQ(same, checker);
}

TEST(PhotoConvert, StopsBetweenStripsWhenAsked) {
    TempDir folder;
    const std::string path = folder.File("waves.png");
    ASSERT_TRUE(SaveVips(Waves(640, 480, 1), path, VipsPng));
    const PhotoFrame frame{640, 480, false};
    PhotoPicture picture;
    std::string reason;
    int asked = 0;
    EXPECT_FALSE(
        PhotoConvert(path, frame, PhotoSteps{}, picture, reason, [&] { return ++asked == 3; }));
    EXPECT_EQ(reason, "stopped");
    EXPECT_EQ(asked, 3);

    asked = 0;
    ASSERT_TRUE(PhotoConvert(path, frame, PhotoSteps{}, picture, reason, [&] {
        return ++asked < 0;
    })) << reason;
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
        const bool converted = PhotoConvert(path, {640, 480, false}, PhotoSteps{}, picture, reason);
        const bool over = !converted && reason.find(" MB of memory to decode, more than the 256 "
                                                    "MB a show decodes with") != std::string::npos;
        EXPECT_EQ(over, c.over) << reason;
    }
}
