#include "framework/photo/ImageDecode.h"

#include "tests/support/ImageFiles.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/PackToolKit.h"
#include "tests/support/TestKit.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace {

using Maker = std::function<bool(const std::string& path)>;

Maker ByVips(const VipsSaver& save, int orientation = 1, int width = 64, int height = 48) {
    return [=](const std::string& path) {
        return SaveVips(StoredFor(Quadrants(width, height), orientation), path, save, orientation);
    };
}

Maker ByBytes(std::function<PackBytes()> bytes) {
    return [=](const std::string& path) {
        WriteBytes(path, bytes());
        return true;
    };
}

// Two frames, 64 x 48 each: the quadrants, then a plain white frame.
bool AnimatedGif(const std::string& path) {
    TestPicture frames = Quadrants(64, 48);
    const TestPicture white = Solid(64, 48, {255, 255, 255});
    frames.pixels.insert(frames.pixels.end(), white.pixels.begin(), white.pixels.end());
    frames.height = 96;
    return SaveVips(frames, path, [](VipsImage* image, const char* p) {
        vips_image_set_int(image, VIPS_META_PAGE_HEIGHT, 48);
        return vips_gifsave(image, p, nullptr);
    });
}

// The grey of pack picture `p` at (x, y).
int GreyAt(const Qimage& p, int x, int y) {
    return p.data[size_t(y) * size_t(p.width) + size_t(x)];
}

// Checks the 640 x 480 grey picture of Quadrants: the centre of each quadrant within
// `tolerance`, and for exact formats the pixels on both sides of the quadrant edges.
void ExpectQuadrants(const Qimage& p, int tolerance) {
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    ASSERT_EQ(p.bitsPerPixel, 8);
    const int centres[4][2] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
    for (int q = 0; q < 4; ++q)
        EXPECT_NEAR(GreyAt(p, centres[q][0], centres[q][1]), QuadGreys[q], tolerance)
            << "quadrant " << q;
    if (tolerance > 0) return;
    const int edges[4][2] = {{319, 239}, {320, 239}, {319, 240}, {320, 240}};
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(GreyAt(p, edges[q][0], edges[q][1]), QuadGreys[q]) << "edge of quadrant " << q;
}

struct FormatCase {
    const char* name;
    const char* file;
    Maker make;
    int tolerance; // grey levels; 0 for lossless formats
};

TEST(ImageDecode, EveryFormatPacksUprightAsTheScreenGreyPicture) {
    const TestPicture quads = Quadrants(64, 48);
    const std::vector<FormatCase> cases = {
        {"PNG", "a.png", ByVips(VipsPng), 0},
        {"JPEG", "a.jpg", ByVips(VipsJpeg), 6},
        {"progressive JPEG", "p.jpg", ByVips(VipsProgressiveJpeg), 6},
        // Through a print profile and back: its darkest black and its gamut are narrower.
        {"CMYK JPEG", "c.jpg", ByVips(VipsCmykJpeg), 30},
        {"GIF, first frame of two", "a.gif", AnimatedGif, 0},
        {"BMP bottom-up", "a.bmp", ByBytes([&] { return BmpBytes(quads, BmpLayout::BottomUp24); }),
         0},
        {"BMP top-down", "t.bmp", ByBytes([&] { return BmpBytes(quads, BmpLayout::TopDown24); }),
         0},
        {"BMP RLE8", "r8.bmp", ByBytes([&] { return BmpBytes(quads, BmpLayout::Rle8); }), 0},
        {"BMP RLE4", "r4.bmp", ByBytes([&] { return BmpBytes(quads, BmpLayout::Rle4); }), 0},
        {"TGA bottom-up", "a.tga", ByBytes([&] { return TgaBytes(quads, false); }), 0},
        {"TGA top-down", "t.tga", ByBytes([&] { return TgaBytes(quads, true); }), 0},
        {"TIFF", "a.tif", ByVips(VipsTiff), 0},
        {"WebP lossless", "l.webp", ByVips(VipsWebpLossless), 0},
        {"WebP", "a.webp", ByVips(VipsWebp), 6},
        {"HEIC", "a.heic", ByVips(VipsHeic), 6},
        {"AVIF", "a.avif", ByVips(VipsAvif), 6},
        {"JPEG turned 180 degrees (EXIF 3)", "o3.jpg", ByVips(VipsJpeg, 3), 6},
        {"JPEG to turn clockwise (EXIF 6)", "o6.jpg", ByVips(VipsJpeg, 6), 6},
        {"JPEG to turn anticlockwise (EXIF 8)", "o8.jpg", ByVips(VipsJpeg, 8), 6},
        {"TIFF to turn clockwise (orientation 6)", "o6.tif", ByVips(VipsTiff, 6), 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string image = folder.File(c.file), pack = folder.File("out.dat");
        ASSERT_TRUE(c.make(image)) << vips_error_buffer();
        const ToolRun run = Vorlapack({"build", "--quiet", pack, image});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<Qimage> pictures = ReadPictures(pack);
        ASSERT_EQ(pictures.size(), 1u);
        ExpectQuadrants(pictures[0], c.tolerance);
        FreeAll(pictures);
    }
}

// JPEG and WebP decode at a reduced scale, never below the size asked for.
TEST(ImageDecode, ReducedScaleStaysAtLeastTheFitSize) {
    struct Case {
        const char* name;
        VipsSaver save;
        int width, height, orientation, fitWidth, fitHeight;
        int decodedWidth, decodedHeight;
    };
    const std::vector<Case> cases = {
        {"half", VipsJpeg, 1280, 960, 1, 640, 480, 640, 480},
        {"quarter", VipsJpeg, 2560, 1920, 1, 640, 480, 640, 480},
        {"an eighth at most", VipsJpeg, 5200, 3900, 1, 640, 480, 650, 487},
        {"a quarter would be a row short", VipsJpeg, 2560, 1916, 1, 640, 480, 1280, 958},
        {"a half would be too narrow", VipsJpeg, 1200, 960, 1, 640, 480, 1200, 960},
        {"full size when asked", VipsJpeg, 2560, 1920, 1, 0, 0, 2560, 1920},
        {"portrait stored, landscape shown", VipsJpeg, 2560, 1920, 6, 640, 480, 640, 480},
        {"WebP", VipsWebp, 1280, 960, 1, 640, 480, 640, 480},
        {"PNG has no reduced scale", VipsPng, 1280, 960, 1, 640, 480, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string path = folder.File("big");
        ASSERT_TRUE(ByVips(c.save, c.orientation, c.width, c.height)(path));
        DecodedImage image;
        std::string reason;
        ASSERT_TRUE(ImageDecode(path, c.fitWidth, c.fitHeight, image, reason)) << reason;
        EXPECT_EQ(image.width, c.decodedWidth);
        EXPECT_EQ(image.height, c.decodedHeight);
    }
}

// A header that claims more than any photo is refused before a pixel is decoded: the image
// data behind these headers is a few bytes, so a decoder that started would fail differently.
TEST(ImageDecode, RefusesAbsurdSizesFromTheHeader) {
    const auto patched = [](PackBytes bytes, size_t at, std::initializer_list<uint8_t> values) {
        std::copy(values.begin(), values.end(), bytes.begin() + long(at));
        return bytes;
    };
    const PackBytes bmp = BmpBytes(Quadrants(8, 8), BmpLayout::BottomUp24);
    const PackBytes tga = TgaBytes(Quadrants(8, 8), false);
    struct Case {
        const char* name;
        const char* file;
        PackBytes bytes;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"PNG, 50000 a side", "huge.png", HostilePngBytes(50000, 50000), "50000 x 50000"},
        {"PNG bomb, 400 megapixels", "bomb.png", HostilePngBytes(20000, 20000), "20000 x 20000"},
        {"PNG, one very long row", "row.png", HostilePngBytes(40000, 1), "40000 x 1"},
        {"BMP, 40000 a side", "huge.bmp", patched(bmp, 18, {0x40, 0x9c, 0, 0, 0x40, 0x9c, 0, 0}),
         "40000 x 40000"},
        {"TGA, 65535 a side", "huge.tga", patched(tga, 12, {0xff, 0xff, 0xff, 0xff}),
         "65535 x 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string path = WriteBytes(folder.File(c.file), c.bytes);
        DecodedImage image;
        std::string reason;
        EXPECT_FALSE(ImageDecode(path, 640, 480, image, reason));
        EXPECT_NE(reason.find(std::string("declares ") + c.says + " pixels"), std::string::npos)
            << reason;
        EXPECT_NE(reason.find("more than vorlapack accepts (30000 a side, 120 megapixels)"),
                  std::string::npos)
            << reason;
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(ImageDecode, FailuresSayWhyInPlainWords) {
    TempDir folder;
    PackBytes png;
    ASSERT_TRUE(SaveVips(Quadrants(64, 48), folder.File("whole.png"), VipsPng));
    png = ReadAll(folder.File("whole.png"));
    png.resize(png.size() / 2);
    PackBytes jpeg;
    ASSERT_TRUE(SaveVips(Quadrants(64, 48), folder.File("whole.jpg"), VipsJpeg));
    jpeg = ReadAll(folder.File("whole.jpg"));
    jpeg.resize(40);
    const std::string fifo = folder.File("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.File("folder.png"));
    const auto text = [](const std::string& s) { return PackBytes(s.begin(), s.end()); };
    struct Case {
        std::string path;
        const char* says;
    };
    const std::vector<Case> cases = {
        {WriteBytes(folder.File("notes.txt"), text("shopping list\n")), "not an image"},
        {WriteBytes(folder.File("empty.png"), {}), "empty file"},
        {WriteBytes(folder.File("cut.png"), png), "truncated or damaged PNG file"},
        {WriteBytes(folder.File("cut.jpg"), jpeg),
         "truncated or damaged JPEG file: premature end of input file"},
        {WriteBytes(folder.File("doc.pdf"), text("%PDF-1.4\n1 0 obj<<>>endobj\n")),
         "a file in PDF format, which vorlapack does not read"},
        {WriteBytes(folder.File("x.svg"), text("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")),
         "a file in SVG format"},
        {fifo, "a FIFO, not an image file"},
        {folder.File("folder.png"), "a folder, not an image file"},
        {folder.File("missing.png"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DecodedImage image;
        std::string reason;
        EXPECT_FALSE(ImageDecode(c.path, 640, 480, image, reason));
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        for (const char* cryptic : {"outofdata", "outofmem", "unknown image type", "bad seek"})
            EXPECT_EQ(reason.find(cryptic), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    }
}

// A file of a format vorlapack reads, cut short or damaged, is named by its format, with the
// decoder's reason where it has one worth reading, never its jargon.
TEST(ImageDecode, DamagedFilesAreNamedByTheirFormat) {
    TempDir folder;
    const auto made = [&](const char* name, const VipsSaver& save) {
        EXPECT_TRUE(SaveVips(Quadrants(64, 48), folder.File(name), save)) << name;
        return ReadAll(folder.File(name));
    };
    const auto cut = [](PackBytes bytes, double kept) {
        bytes.resize(size_t(double(bytes.size()) * kept));
        return bytes;
    };
    // The middle third overwritten, the ends kept.
    const auto scrambled = [](PackBytes bytes) {
        for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
            bytes[i] = uint8_t(i * 7);
        return bytes;
    };
    const PackBytes tiff = made("whole.tif", VipsTiff), heic = made("whole.heic", VipsHeic),
                    avif = made("whole.avif", VipsAvif);
    const PackBytes bmp = BmpBytes(Quadrants(64, 48), BmpLayout::BottomUp24);
    struct Case {
        const char* file;
        PackBytes bytes;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"cut.tif", cut(tiff, 0.5), "truncated or damaged TIFF file"},
        {"cut.heic", cut(heic, 0.9), "truncated or damaged HEIC file: unexpected end of file"},
        {"head.heic", cut(heic, 0.1), "truncated or damaged HEIC file: no 'meta' box"},
        {"scrambled.heic", scrambled(heic), "truncated or damaged HEIC file"},
        {"cut.avif", cut(avif, 0.9), "truncated or damaged AVIF file: unexpected end of file"},
        {"cut.bmp", cut(bmp, 0.5), "truncated or damaged BMP file"},
        {"header.bmp", cut(bmp, 0.002), "truncated or damaged BMP file"},
        {"cut.tga", cut(TgaBytes(Quadrants(64, 48), false), 0.5), "truncated or damaged TGA file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DecodedImage image;
        std::string reason;
        EXPECT_FALSE(
            ImageDecode(WriteBytes(folder.File(c.file), c.bytes), 640, 480, image, reason));
        EXPECT_EQ(reason.rfind(c.says, 0), 0u) << reason;
        for (const char* jargon : {"bad seek", "libMagick", "improper image header", "HEIF", "(2.",
                                   "not an image", "@ error/"})
            EXPECT_EQ(reason.find(jargon), std::string::npos) << reason;
    }
}

} // namespace

// ImageMagick keeps the pixels of a BMP or TGA that exceed its memory limit in a file of its own
// (/tmp/magick-*, hundreds of MB for a large picture), removed only when the picture is let go.
// A process that ends in the middle of a decode, as a stopped show does, leaves nothing behind;
// one that decodes no BMP or TGA makes nothing there at all.
TEST(ImageDecode, AProcessEndingInTheMiddleOfADecodeLeavesNoFileBehind) {
    TempDir folder;
    // 2000 x 2000, run-length coded: 125 KB that ImageMagick holds as 32 MB.
    PackBytes tga{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xd0, 0x07, 0xd0, 0x07, 24, 0x20};
    for (int run = 0; run < 2000 * 2000 / 125; ++run)
        tga.insert(tga.end(), {0x80 | 124, uint8_t(run), 50, 200});
    const std::string png = folder.File("large.png");
    ASSERT_TRUE(SaveVips(Quadrants(2000, 2000), png, VipsPng));
    const struct {
        std::string path;
        bool magick;
    } cases[] = {{WriteBytes(folder.File("large.tga"), tga), true}, {png, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string temp = folder.File("tmp");
        std::filesystem::create_directory(temp);
        const std::string output = folder.File("output.txt");
        std::filesystem::remove(output);
        // A small memory limit sends the pixels to disk, as a large picture's go.
        const int status =
            WaitChild(StartChild({HelperPath("decode_then_exit"), c.path},
                                 {{"TMPDIR", temp}, {"MAGICK_MEMORY_LIMIT", "1MiB"}}, output),
                      60000);
        const std::string said = ReadFile(output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
        // What the decoder held in the temporary folder while it ran.
        EXPECT_EQ(said.find("/magick-") != std::string::npos, c.magick) << said;
        EXPECT_EQ(said.find(temp) != std::string::npos, c.magick) << said;
        EXPECT_TRUE(std::filesystem::is_empty(temp)) << said;
    }
}

// A process that was killed in the middle of a decode could not remove its folder: the next one
// that starts removes it, and leaves those of running processes alone.
TEST(ImageDecode, FoldersOfKilledProcessesGoWhenTheNextStarts) {
    TempDir folder;
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string left = folder.File("vorlatic-effect-magick-" + std::to_string(ended));
    const std::string running = folder.File("vorlatic-effect-magick-" + std::to_string(getpid()));
    for (const std::string& path : {left, running}) {
        std::filesystem::create_directory(path);
        WriteBytes(path + "/magick-pixels", PackBytes(100, 1));
    }
    const std::string png = folder.File("photo.png");
    ASSERT_TRUE(SaveVips(Quadrants(64, 48), png, VipsPng));
    const std::string output = folder.File("output.txt");
    const int status = WaitChild(
        StartChild({HelperPath("decode_then_exit"), png}, {{"TMPDIR", folder.Path()}}, output),
        60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(running + "/magick-pixels"));
}
