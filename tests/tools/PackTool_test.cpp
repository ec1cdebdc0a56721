/*
 * Drives vorlapack's build, check, list and sheet commands through Vorlapack() and checks the exit
 * status, the messages and the files they leave. Inputs are either images written with stb from a
 * colour function or packs put together from raw records, so expected pixels, byte offsets and
 * sheet sizes can be worked out by hand. The last tests check the demo pack, once against fresh
 * drawings and once against a fixed checksum.
 */
#include "tools/PackTool.h"

#include "framework/demo/DemoPictures.h"
#include "framework/pack/PackFile.h"
#include "framework/runtime/Sha256.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/PackToolKit.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// An RGB image whose pixel (x, y) is colour(x, y).
template <class Colour> std::vector<uint8_t> MakeRgb(int w, int h, Colour colour) {
    // Pixels go in row by row from the top, three bytes each without padding, which is the layout
    // the stb writers are given below.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [r, g, b] = colour(x, y);
            rgb.insert(rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
        }
    return rgb;
}

// The members are int so that braces accept computed values such as x * 10; with uint8_t members
// that would be a narrowing error.
struct Rgb3 {
    int r, g, b;
};

// Two halves: left (30, 60, 90), right (200, 100, 0).
Rgb3 Halves(int x, int w) {
    return x < w / 2 ? Rgb3{30, 60, 90} : Rgb3{200, 100, 0};
}

// The same two halves come in at half and at twice the stored size, so one picture is enlarged and
// the other reduced, and both must end up with the edge exactly between columns 319 and 320. The 2
// x 1 image must reach both ends of the first row: 6 on the left, 255 on the right.
TEST(Vorlapack, BuildStoresEachImageAsTheScreenGreyPicture) {
    TempDir folder;
    const auto halves = [](int x, int) { return Halves(x, 320); };
    const auto wide = [](int x, int) { return Halves(x, 1280); };
    const std::string png = folder.File("a.png"), bmp = folder.File("b.bmp"),
                      tga = folder.File("c.tga");
    auto rgb = MakeRgb(320, 240, halves);
    ASSERT_TRUE(stbi_write_png(png.c_str(), 320, 240, 3, rgb.data(), 320 * 3));
    rgb = MakeRgb(1280, 960, wide);
    ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 1280, 960, 3, rgb.data()));
    rgb = MakeRgb(2, 1, [](int x, int) { return x ? Rgb3{255, 255, 255} : Rgb3{3, 6, 9}; });
    ASSERT_TRUE(stbi_write_tga(tga.c_str(), 2, 1, 3, rgb.data()));

    const std::string pack = folder.File("out.dat");
    const ToolRun run = Vorlapack({"build", pack, png, bmp, tga});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Qimage> pictures = ReadPictures(pack);
    ASSERT_EQ(pictures.size(), 3u);
    for (const Qimage& p : pictures) {
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, 480);
        EXPECT_EQ(p.bitsPerPixel, 8);
    }
    // Grey is the plain channel average: (30+60+90)/3 = 60, (200+100+0)/3 = 100, (3+6+9)/3 = 6.
    for (int i = 0; i < 2; ++i)
        for (int y : {0, 239, 479})
            for (int x : {0, 319, 320, 639})
                ASSERT_EQ(pictures[size_t(i)].data[y * 640 + x], x < 320 ? 60 : 100)
                    << "picture " << i << " at " << x << "," << y;
    EXPECT_EQ(pictures[2].data[0], 6);
    EXPECT_EQ(pictures[2].data[639], 255);
    FreeAll(pictures);
}

TEST(Vorlapack, KeepStoresOwnSizeAt24Bits) {
    TempDir folder;
    const std::string png = folder.File("k.png");
    const auto rgb = MakeRgb(3, 2, [](int x, int y) { return Rgb3{x * 10, y * 20, 7}; });
    ASSERT_TRUE(stbi_write_png(png.c_str(), 3, 2, 3, rgb.data(), 3 * 3));
    const std::string pack = folder.File("k.dat");
    ASSERT_EQ(Vorlapack({"build", "--keep", pack, png}).status, 0);
    std::vector<Qimage> pictures = ReadPictures(pack);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].width, 3);
    EXPECT_EQ(pictures[0].height, 2);
    ASSERT_EQ(pictures[0].bitsPerPixel, 24);
    // Rows are stored top first and unpadded, although a row is 9 bytes long: pixel (2, 1) starts
    // at byte 15. Its green is 1 * 20 and its red 2 * 10.
    const uint8_t* p = pictures[0].data + 3 * (1 * 3 + 2); // pixel (2, 1): blue, green, red
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 20);
    FreeAll(pictures);
}

TEST(Vorlapack, CheckTellsDamagedPacksApart) {
    TempDir folder;
    // Both records take 36 bytes: a 24-byte header plus 12 bytes of pixels, 4 x 3 at 8 bits or 2 x
    // 2 at 24 bits. Hence the offset 36 for record 1 in the cases below, and 108 for record 3.
    const RawRecord a = SoundRecord(1), b = SoundRecord(2, 2, 2, 24);
    RawRecord header20 = a, empty = a, noPalette = a;
    header20.headerSize = 20;
    empty.dataSize = 0;
    const int64_t size3 = int64_t(MakePack({a, b, a}).size());
    struct Case {
        const char* name;
        PackBytes bytes;
        int status;
        std::string says;
    };
    PackBytes cut = MakePack({a, b});
    // Leaves 67 of 72 bytes: record 1 keeps its whole header and 7 of its 12 pixel bytes, so the
    // fault lies in the pixel data and not in the header.
    cut.resize(cut.size() - 5);
    const std::vector<Case> cases = {
        {"three good then header size 20", MakePack({a, b, a, header20}), 1,
         "record 3 at byte offset " + std::to_string(size3) + ": header size is not 24"},
        {"pixel data size 0", MakePack({a, empty}), 1,
         "record 1 at byte offset 36: pixel data size outside"},
        {"no palette", MakePack({noPalette}), 0, "1 records, all sound"},
        {"cut in the pixel data", cut, 1, "record 1 at byte offset 36: pixel data cut short"},
        {"empty file", {}, 1, "empty pack, no records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteBytes(folder.File("c.dat"), c.bytes);
        const ToolRun run = Vorlapack({"check", path});
        EXPECT_EQ(run.status, c.status);
        // The verdict may be on either stream, so both are searched; a failure must also name the
        // pack on the error stream.
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
        if (c.status != 0) {
            EXPECT_NE(run.err.find(path), std::string::npos) << "names the pack";
        }
    }
}

TEST(Vorlapack, ListPrintsOneLinePerRecord) {
    TempDir folder;
    RawRecord withPalette = SoundRecord(3, 2, 2, 8);
    // 768 bytes are 256 colours of three bytes. The palette belongs to the last record, so it
    // moves none of the offsets listed.
    withPalette.palette.assign(768, 1);
    const std::string path = WriteBytes(
        folder.File("l.dat"), MakePack({SoundRecord(1), SoundRecord(2, 2, 2, 24), withPalette}));
    const ToolRun run = Vorlapack({"list", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 offset 0 4x3 8-bit palette 0 pixels 12\n"
                       "1 offset 36 2x2 24-bit palette 0 pixels 12\n"
                       "2 offset 72 2x2 8-bit palette 768 pixels 4\n");
}

TEST(Vorlapack, SheetShowsEveryPictureAsAThumbnail) {
    TempDir folder;
    const std::string pack = WriteBytes(
        folder.File("s.dat"), MakePack({SoundRecord(1), SoundRecord(2), SoundRecord(3, 5, 5, 24),
                                        SoundRecord(4), SoundRecord(5)}));
    const std::string png = folder.File("sheet.png");
    const ToolRun run = Vorlapack({"sheet", pack, png});
    ASSERT_EQ(run.status, 0) << run.err;
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    // Four thumbnails of 160 x 120 a row with 4-pixel gaps; five pictures make two rows.
    EXPECT_EQ(w, 4 + 4 * 164);
    EXPECT_EQ(h, 4 + 2 * 124);
    // Pixel (2, 2) lies inside the 4-pixel margin at the top left, so it gives the background
    // colour without the test having to know it.
    const uint8_t* gap = pixels + (size_t(2) * size_t(w) + 2) * 3;
    EXPECT_TRUE(gap[0] == gap[1] && gap[1] == gap[2]) << "background between thumbnails";
    // The second row of thumbnails starts at y = 128 and its second cell at x = 168, so (200, 130)
    // is inside that cell. The fifth picture fills the first cell of the row, which leaves this
    // one as background.
    const uint8_t* empty = pixels + (size_t(130) * size_t(w) + 200) * 3; // row 2, cell 2: unused
    EXPECT_EQ(0, std::memcmp(empty, gap, 3));
    stbi_image_free(pixels);

    EXPECT_EQ(Vorlapack({"sheet", WriteBytes(folder.File("e.dat"), {}), png}).status, 1);
}

// A sheet is cut into pages, and only one picture is held at a time: a pack of more pictures
// than the framework's memory manager has handles (10,240) used to stop with "Fatal memory
// manager error", and one sheet of tens of thousands of rows overflowed the PNG writer.
TEST(Vorlapack, LargePacksGetASheetInPages) {
    TempDir folder;
    // Ten full pages and one of 241 pictures. The assertion that follows keeps the count above the
    // number of handles even if the page size changes.
    const int perPage = PackSheetPagePictures(), count = 10 * perPage + 241;
    ASSERT_GT(count, 10240);
    PackBytes bytes;
    for (int i = 0; i < count; ++i)
        AppendRecord(bytes, SoundRecord(i % 7));
    const std::string pack = WriteBytes(folder.File("big.dat"), bytes);
    const ToolRun run = Vorlapack({"sheet", pack, folder.File("s.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the sheet has 11 pages of up to " + std::to_string(perPage) +
                           " pictures: '" + folder.File("s-01.png") + "' to '" +
                           folder.File("s-11.png") + "'"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("s.png")));
    for (const char* page : {"s-01.png", "s-11.png"}) {
        int w = 0, h = 0, n = 0;
        // stbi_info reads the size without decoding the page's pixels.
        ASSERT_TRUE(stbi_info(folder.File(page).c_str(), &w, &h, &n)) << page;
        EXPECT_EQ(w, 4 + 4 * 164);
        // page[2] is the first digit of the page number, '0' for a full page and '1' for the last.
        // The last page's 241 pictures need (241 + 3) / 4 = 61 rows, a height of 4 + 61 * 124 =
        // 7568.
        EXPECT_EQ(h, 4 + (page[2] == '0' ? perPage : 241 + 3) / 4 * 124) << page;
    }
}

// A write cut short (the disk full, the file-size limit reached) reports the reason of the
// write that then fails, not a stale one.
TEST(Vorlapack, SheetSaysWhyItCouldNotBeWritten) {
    TempDir folder;
    const std::string pack = WriteBytes(folder.File("s.dat"),
                                        MakePack({SoundRecord(1), SoundRecord(2), SoundRecord(3)}));
    const std::string png = folder.File("sheet.png");
    // A run without the limit gives the sheet's size, from which the limit is taken. The file is
    // then removed, so that a sheet found at the end could only come from the failing run.
    ASSERT_EQ(Vorlapack({"sheet", pack, png}).status, 0);
    const auto size = std::filesystem::file_size(png);
    std::filesystem::remove(png);

    // Half the sheet fits: the PNG goes out in one write, which the kernel cuts short.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Only the soft limit is lowered. An unprivileged process could not raise the hard limit again
    // afterwards.
    const rlimit limited{rlim_t(size / 2), before.rlim_max};
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG. It is
    // therefore ignored before the limit is lowered, and the old handler returns only after the
    // limit is back.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    errno = ENOENT; // what an earlier, unrelated failure would leave
    setrlimit(RLIMIT_FSIZE, &limited);
    const ToolRun run = Vorlapack({"sheet", pack, png});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorlapack: cannot write '" + png + "': " + std::strerror(EFBIG) + "\n");
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_TRUE(TemporariesOf(folder.Path(), "sheet.png").empty());
}

// The demo pack holds the built-in pictures as drawn at 640 x 480.
TEST(DemoPack, WrittenPackIsSoundAndFullScreen) {
    TempDir folder;
    const std::string pack = folder.File("data.dat");
    std::string message;
    ASSERT_TRUE(PackWriteDemo(pack, message)) << message;
    std::vector<Qimage> pictures = ReadPictures(pack);
    EXPECT_EQ(int(pictures.size()), DemoPictureCount());
    std::vector<uint8_t> drawn(DemoWidth * DemoHeight);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Qimage& p = pictures[i];
        // std::equal takes its length from drawn alone, so the picture's size and depth must be
        // settled before the bytes are compared.
        ASSERT_TRUE(p.width == 640 && p.height == 480 && p.bitsPerPixel == 8);
        ASSERT_TRUE(DemoDraw(int(i), DemoWidth, DemoHeight, drawn.data()));
        EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), p.data)) << DemoPictureName(int(i));
    }
    FreeAll(pictures);
    EXPECT_EQ(Vorlapack({"check", pack}).status, 0);
}

// The drawing may get faster, never different: the pack the build installs keeps its bytes
// (those of Debian 12's maths library), which the installs' checksums and the pack tools' users
// know it by.
TEST(DemoPack, TheInstalledPackKeepsItsBytes) {
    std::string sum;
    // Reads the pack from the build folder, so it has to be built before this test runs.
    ASSERT_TRUE(Sha256OfFile(std::string(VORLA_BUILD_DIR) + "/data/data.dat", sum));
    EXPECT_EQ(sum, "5145a6a462ae982ca2ecea78f03ed7bf5a41bff7720289eae22d5173a14c1387");
}

} // namespace
