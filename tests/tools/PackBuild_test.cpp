/*
 * Runs the vorlapack command on files made in a temporary folder, then checks its exit status, its
 * text on standard error and the pack or sheet it leaves. Picture inputs are mostly one plain grey
 * each, so Greys() shows from first pixels which inputs reached the pack and in what order. Runs
 * that must fail compare the bytes of the pack before and after, since a failure may not change
 * it. Across the tests, status 0 means something was written, 1 that the work was refused or
 * failed, and 2 that the command line itself was wrong.
 */
#include "tools/PackBuild.h"

#include "framework/pack/ShowPicture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/PackToolKit.h"
#include "tests/support/TestKit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

// An 8 x 8 PNG of one grey, which the pack stores as that grey.
std::string GreyPng(const std::string& path, uint8_t grey) {
    // Lets callers name nested paths such as c/deep/er/x.png directly; nothing happens when the
    // folders are already there.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // ASSERT_TRUE returns from its function without a value, so it cannot stand in a function that
    // returns a string. A failed save is recorded here, but the test goes on with the path.
    EXPECT_TRUE(SaveVips(Solid(8, 8, {grey, grey, grey}), path, VipsPng));
    return path;
}

// An input for the paths that skip or refuse a file. Missing parent folders are made first, as in
// GreyPng.
std::string TextFile(const std::string& path, const std::string& text = "not a picture\n") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, PackBytes(text.begin(), text.end()));
    return path;
}

// The grey of the first pixel of each picture in the pack.
std::vector<int> Greys(const std::string& pack) {
    std::vector<Qimage> pictures = ReadPictures(pack);
    std::vector<int> greys;
    for (const Qimage& p : pictures)
        greys.push_back(p.data[0]);
    // The pictures are released by hand, so the greys have to be copied out before this point.
    FreeAll(pictures);
    return greys;
}

// A command line, its exit status and a part of what it says.
struct CommandCase {
    // Shown through SCOPED_TRACE, so a failure inside a loop names its case.
    const char* name;
    // What this holds depends on the test: either the whole command line, or just the part that
    // follows "build" and the pack.
    std::vector<std::string> args;
    int status;
    // Searched for anywhere in standard error, so it may be a fragment of a longer message.
    std::string says;
};

// The search moves on by one character after a match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(PackBuild, FoldersAreWalkedInByteOrderAndNonImagesSkippedWithOneLine) {
    TempDir folder;
    const std::string root = folder.File("photos");
    GreyPng(root + "/b/2.png", 30);
    GreyPng(root + "/a.png", 20);
    GreyPng(root + "/B.png", 10); // capitals sort first
    ASSERT_TRUE(SaveVips(Solid(8, 8, {40, 40, 40}), root + "/b/1.gif", VipsGif));
    GreyPng(root + "/c/deep/er/x.png", 50);
    TextFile(root + "/b/notes.txt");
    WriteBytes(root + "/z.bmp", BmpBytes(Solid(8, 8, {60, 60, 60}), BmpLayout::Rle8));
    // The target is relative to the folder b, so ".." is photos itself. A walk that followed the
    // link would meet the same pictures again under b/loop, and the exact list of greys below
    // would no longer match.
    std::filesystem::create_directory_symlink("..", root + "/b/loop"); // leads back to photos
    const std::string pack = folder.File("out.dat");

    const ToolRun run = Vorlapack({"build", pack, root});
    ASSERT_EQ(run.status, 0) << run.err;
    // 'B' is 0x42 and 'a' is 0x61, so B.png (10) comes before a.png (20). Then follow b/1.gif
    // (40), b/2.png (30), c/deep/er/x.png (50) and z.bmp (60): folders take their place among the
    // files by name, and each is walked to its end before the next entry.
    EXPECT_EQ(Greys(pack), (std::vector<int>{10, 20, 40, 30, 50, 60}));
    EXPECT_EQ(Count(run.err, "vorlapack: skipped '" + root + "/b/notes.txt': not an image"), 1u)
        << run.err;
    // With one line for notes.txt and one summary, nothing is left for b/loop: the link is passed
    // over without a word.
    EXPECT_EQ(Count(run.err, "skipped"), 2u) << "the skip line and the summary: " << run.err;

    // A pack written into the folder it is built from is not read back as an input.
    const std::string inside = root + "/c/all.dat";
    // The first round creates all.dat, and the second finds it already lying in the folder that it
    // walks.
    for (int i = 0; i < 2; ++i) {
        const ToolRun again = Vorlapack({"build", inside, root});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Count(again.err, "all.dat"), 1u)
            << "named only as the pack written: " << again.err;
        EXPECT_EQ(Greys(inside), (std::vector<int>{10, 20, 40, 30, 50, 60}));
    }
}

TEST(PackBuild, SameInputsGiveTheSameBytesOnAnyNumberOfThreads) {
    TempDir folder;
    const std::string root = folder.File("in");
    std::filesystem::create_directory(root);
    // The kinds alternate, so neighbouring inputs go through different decoders and every fourth
    // file gives no record. The order of the records then has to come from the names, not from
    // which thread finishes first.
    for (int i = 0; i < 12; ++i) {
        const std::string name = root + "/" + std::to_string(i);
        if (i % 4 == 0)
            ASSERT_TRUE(SaveVips(Quadrants(96 + i, 64), name + ".jpg", VipsJpeg));
        else if (i % 4 == 1)
            WriteBytes(name + ".bmp", BmpBytes(Quadrants(32, 24 + i), BmpLayout::Rle4));
        else if (i % 4 == 2)
            TextFile(name + ".txt");
        else
            GreyPng(name + ".png", uint8_t(i * 20));
    }
    std::vector<PackBytes> packs;
    // The second "2" writes to out2.dat again, which checks that a repeated run on the same number
    // of threads also gives the same bytes, and that an existing pack is replaced.
    for (const char* jobs : {"1", "2", "5", "2"}) {
        const std::string pack = folder.File(std::string("out") + jobs + ".dat");
        ASSERT_EQ(Vorlapack({"build", "--jobs", jobs, pack, root}).status, 0);
        packs.push_back(ReadAll(pack));
    }
    // Files 2, 6 and 10 are text, which leaves nine pictures. Each takes 24 bytes of header and
    // 640 * 480 = 307,200 bytes of grey, so the pack has 9 * 307,224 = 2,765,016 bytes.
    EXPECT_EQ(packs[0].size(), 9u * (24 + 640 * 480));
    for (const PackBytes& pack : packs)
        EXPECT_EQ(pack, packs[0]);
}

TEST(PackBuild, FailsOnlyWhenNothingCanBeReadOrUnderStrict) {
    TempDir folder;
    const std::string good = GreyPng(folder.File("good.png"), 77);
    const std::string junk = WriteBytes(folder.File("junk.png"), PackBytes(50, 0x42));
    const std::string hostile =
        WriteBytes(folder.File("hostile.png"), HostilePngBytes(50000, 50000));
    std::filesystem::create_directory(folder.File("empty"));
    const std::string pack = folder.File("pack.dat");
    // An unreadable file is skipped and leads to status 1 only when no picture remains or --strict
    // is given. A path that does not exist is stricter: it fails the run even next to a good
    // picture and without --strict.
    const std::vector<CommandCase> cases = {
        {"a file that is not an image is skipped", {good, junk}, 0, "skipped '" + junk + "'"},
        {"no image at all", {junk}, 1, "no picture could be read from the 1 files given"},
        {"strict stops at the first unreadable file",
         {"--strict", good, junk},
         1,
         "cannot read '" + junk + "': not an image"},
        {"a hostile PNG alone",
         {hostile},
         1,
         "skipped '" + hostile + "': declares 50000 x 50000 pixels, more than vorlapack accepts"},
        {"a hostile PNG under strict", {"--strict", good, hostile}, 1, "declares 50000 x 50000"},
        {"a path that does not exist",
         {good, folder.File("missing.png")},
         1,
         "cannot read '" + folder.File("missing.png") + "': No such file or directory"},
        {"an empty folder", {folder.File("empty")}, 1, "no files found"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a pack built of the good picture given twice, while a case that
        // succeeds must end with a single 77. A run that reported success but left the old pack in
        // place would therefore be noticed.
        ASSERT_EQ(Vorlapack({"build", pack, good, good}).status, 0);
        const PackBytes before = ReadAll(pack);
        std::vector<std::string> args{"build", pack};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = Vorlapack(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        if (c.status != 0) {
            EXPECT_EQ(ReadAll(pack), before) << "the old pack is kept";
        } else {
            EXPECT_EQ(Greys(pack), std::vector<int>{77});
        }
        // Checked after success and failure alike: neither may leave a half-written file beside
        // the pack.
        EXPECT_TRUE(TemporariesOf(folder.Path(), "pack.dat").empty());
    }
    // A missing output folder is reported, not created.
    const ToolRun nowhere = Vorlapack({"build", folder.File("no/such/folder.dat"), good});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("cannot write '" + folder.File("no/such/folder.dat") + "'"),
              std::string::npos)
        << nowhere.err;
    EXPECT_NE(nowhere.err.find("No such file or directory"), std::string::npos) << nowhere.err;
    // No inputs at all is a wrong command line, so the status is 2, unlike the empty folder above,
    // which was a valid request that found nothing.
    EXPECT_EQ(Vorlapack({"build", pack}).status, 2);
}

// A black PNG of width x height, written by libvips without a picture of that size in memory.
bool BlackPng(const std::string& path, int width, int height) {
    // Has to come before the libvips calls below. The reason for a failure is dropped; the caller
    // sees only false.
    std::string reason;
    if (!ImageDecodeStart(reason)) return false;
    VipsImage* black = nullptr;
    // libvips reads its options as pairs of name and value up to a null pointer, so the last
    // argument must stay.
    if (vips_black(&black, width, height, "bands", 3, nullptr) != 0) return false;
    // The result is held in a variable so that the image is released after a failed save as well.
    const bool saved = vips_pngsave(black, path.c_str(), "compression", 1, nullptr) == 0;
    g_object_unref(black);
    return saved;
}

// 11000 * 10500 is 115.5 megapixels, under the decoder's limit of 120, and both sides are under
// 30000. Decoding therefore accepts the picture, and only the record size under --keep, at three
// bytes a pixel, can turn it away.
TEST(PackBuild, KeptPicturesStayWithinWhatThePlayerReads) {
    // 11000 x 10500 is within what vorlapack decodes, but kept at 24 bits it would be a
    // 346,500,000-byte record, which the player refuses.
    TempDir folder;
    const std::string big = folder.File("big.png");
    ASSERT_TRUE(BlackPng(big, 11000, 10500));
    const std::string good = GreyPng(folder.File("good.png"), 77);
    const std::string pack = folder.File("pack.dat");
    const ToolRun run = Vorlapack({"build", "--keep", pack, good, big});
    // A picture too large to keep counts as skipped, not as an error, because good.png still goes
    // in.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("skipped '" + big + "': too large to keep at its own size"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Greys(pack), std::vector<int>{77});
}

TEST(PackBuild, AddAppendsAndLeavesThePackWholeOnFailure) {
    TempDir folder;
    const std::string pack = folder.File("p.dat");
    ASSERT_EQ(Vorlapack({"build", pack, GreyPng(folder.File("1.png"), 1),
                         GreyPng(folder.File("2.png"), 2)})
                  .status,
              0);
    const PackBytes before = ReadAll(pack);
    GreyPng(folder.File("more/4.png"), 4);
    TextFile(folder.File("more/notes.txt"));
    ToolRun run = Vorlapack({"add", pack, GreyPng(folder.File("3.png"), 3), folder.File("more")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Greys(pack), (std::vector<int>{1, 2, 3, 4}));
    const PackBytes after = ReadAll(pack);
    // Compares as many bytes as the old pack had, which needs the new one to be at least that
    // long; four records against two give that.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "old records first";
    EXPECT_NE(run.err.find("added 2 pictures to '" + pack + "', 4 in all"), std::string::npos)
        << run.err;

    const std::string junk = TextFile(folder.File("junk.txt"));
    const std::string png = GreyPng(folder.File("photo.png"), 9);
    PackBytes damaged = after;
    // Ten bytes less leave records 0 to 2 whole and cut into the last one, which is why the
    // message for this pack names record 3.
    damaged.resize(damaged.size() - 10);
    const std::string cut = WriteBytes(folder.File("cut.dat"), damaged);
    struct Case {
        const char* name;
        std::string pack;
        std::vector<std::string> inputs;
        std::string says;
    };
    // In the third case a PNG stands where the pack should be, so reading already fails at the
    // first record, at offset 0.
    const std::vector<Case> cases = {
        {"nothing readable", pack, {junk}, "no picture could be read"},
        {"the pack among the inputs", pack, {png, pack}, "it is also an input"},
        {"not a pack", png, {GreyPng(folder.File("other.png"), 5)}, "record 0 at byte offset 0"},
        {"a damaged pack", cut, {png}, "record 3 at byte offset"},
        {"no pack yet", folder.File("new.dat"), {png}, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Remembered for the last case, where the pack does not exist: a failed add must not
        // create one either.
        const bool existed = std::filesystem::exists(c.pack);
        const PackBytes old = ReadAll(c.pack);
        std::vector<std::string> args{"add", c.pack};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        run = Vorlapack(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot add to '" + c.pack + "'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(c.pack), old);
        EXPECT_EQ(std::filesystem::exists(c.pack), existed);
    }
}

// `vorlapack build a.png b.png` used to turn the photo a.png into a pack.
TEST(PackBuild, NeverWritesOverItsInputs) {
    TempDir folder;
    const std::string a = GreyPng(folder.File("a.png"), 10), b = GreyPng(folder.File("b.png"), 20);
    const std::string pack = folder.File("p.dat");
    ASSERT_EQ(Vorlapack({"build", pack, a}).status, 0);
    const std::string dashed = folder.File("-x.dat");
    // Taken once, before the loop. Each case must leave both files as they were, since the later
    // cases use them again.
    const PackBytes photo = ReadAll(a), packed = ReadAll(pack);
    // Two separate rules are at work. Replacing a file that is not a pack is refused unless
    // --force is given; writing over an input is refused even then. For "build a a" both would
    // apply, and the message about the input is the one expected.
    const std::vector<CommandCase> cases = {
        {"a photo as the output",
         {"build", a, b},
         1,
         "will not replace '" + a +
             "': it exists and is not a picture pack (give --force to replace it)"},
        {"the output twice", {"build", a, a}, 1, "will not write '" + a + "': it is also an input"},
        {"forced, still an input", {"build", "--force", a, a}, 1, "it is also an input"},
        {"the output inside the input list", {"build", pack, b, pack}, 1, "it is also an input"},
        {"sheet over its pack", {"sheet", pack, pack}, 1, "it is also an input"},
        {"sheet over a photo", {"sheet", pack, a}, 1, "it exists and is not a contact sheet"},
        {"unknown option",
         {"build", "-o", folder.File("o.dat"), a},
         2,
         "unknown option '-o' for build"},
        {"option of another command", {"list", "--force", pack}, 2, "unknown option '--force'"},
        {"bad thread count", {"build", "--jobs", "0", pack, a}, 2, "--jobs takes a number"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Vorlapack(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(a), photo);
        EXPECT_EQ(ReadAll(pack), packed);
        // Only the case with the unknown option -o names o.dat, and it has to stop before it
        // writes anything.
        EXPECT_FALSE(std::filesystem::exists(folder.File("o.dat")));
    }
    // Replacing a pack needs no force; after "--", a name that starts with "-" is a file.
    EXPECT_EQ(Vorlapack({"build", pack, b}).status, 0);
    EXPECT_EQ(Greys(pack), std::vector<int>{20});
    EXPECT_EQ(Vorlapack({"build", "--", dashed, a}).status, 0);
    EXPECT_EQ(Greys(dashed), std::vector<int>{10});
    EXPECT_EQ(Vorlapack({"build", "--force", b, a}).status, 0) << "forced, the user's choice";
    // From here on b.png holds a pack instead of a photo, so uses of it as a picture have to come
    // earlier.
    EXPECT_EQ(Greys(b), std::vector<int>{10});
    const std::string sheet = folder.File("sheet.png");
    EXPECT_EQ(Vorlapack({"sheet", pack, sheet}).status, 0);
    EXPECT_EQ(Vorlapack({"sheet", pack, sheet}).status, 0) << "a sheet replaces a sheet";
}

// A newline in a file name must not start a line of its own on standard error.
TEST(PackBuild, FileNamesCannotForgeLines) {
    TempDir folder;
    const std::string good = GreyPng(folder.File("good.png"), 1);
    // The newline is followed by text shaped like a real summary, and the name ends in the
    // terminal sequence that clears the screen. As the file is not an image, its name is certain
    // to appear in a skip line.
    const std::string evil = TextFile(folder.File("x\nvorlapack: wrote 'y': 9 pictures\x1b[2J"));
    const ToolRun run = Vorlapack({"build", folder.File("out.dat"), good, evil});
    ASSERT_EQ(run.status, 0) << run.err;
    // No such file exists, so this brings the same name into the message of another command, one
    // about a file that cannot be opened.
    const ToolRun open = Vorlapack({"check", evil + ".dat"});
    for (const std::string& text : {run.err, open.err}) {
        const std::vector<std::string> lines = Lines(text);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            // The forged text starts with this prefix as well, so the prefix alone does not prove
            // that nothing was forged; the escaped form and the line count below do.
            EXPECT_EQ(line.rfind("vorlapack: ", 0), 0u) << line;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        }
        // The newline, the quotes and the escape byte must show up as the visible texts \n, \' and
        // \x1b. The escaped quotes keep the name from seeming to end early inside the quotes
        // around it.
        EXPECT_NE(text.find("x\\nvorlapack: wrote \\'y\\': 9 pictures\\x1b[2J"), std::string::npos)
            << text;
    }
    EXPECT_EQ(Lines(run.err).size(), 2u) << "one skip line and the summary: " << run.err;
}

TEST(PackBuild, SummaryNamesSkippedFilesAndQuietLeavesOnlyThem) {
    TempDir folder;
    const std::string good = GreyPng(folder.File("good.png"), 1);
    const std::string a = TextFile(folder.File("a.txt")), b = TextFile(folder.File("b.txt"));
    const std::string pack = folder.File("out.dat");
    ToolRun run = Vorlapack({"build", pack, good, a, b});
    ASSERT_EQ(run.status, 0) << run.err;
    // The summary is the last line and lists the skipped files in the order they were given.
    EXPECT_EQ(Lines(run.err).back(), "vorlapack: wrote '" + pack +
                                         "': 1 pictures; skipped 2 files: '" + a + "', '" + b +
                                         "'");
    run = Vorlapack({"build", "--quiet", pack, good, a});
    ASSERT_EQ(run.status, 0) << run.err;
    // Compares the whole output, so a summary or any other extra line under --quiet would fail
    // here.
    EXPECT_EQ(run.err,
              "vorlapack: skipped '" + a + "': not an image, or not in a format vorlapack reads\n");
}

// Two adds to one pack at once: the second waits for the first instead of replacing its work.
TEST(PackBuild, AddsAtOnceToOnePackKeepEveryPicture) {
    TempDir folder;
    const std::string pack = folder.File("p.dat");
    ASSERT_EQ(Vorlapack({"build", pack, GreyPng(folder.File("first.png"), 1)}).status, 0);
    // Each run gets enough files to be at work for a while; the waiting is only put to the test
    // when the two overlap.
    for (const char* name : {"a", "b"})
        for (int i = 0; i < 80; ++i)
            GreyPng(folder.File(std::string(name) + "/" + std::to_string(i) + ".png"), 9);
    std::vector<pid_t> runs;
    // Both children are started before either is waited for. Each writes to its own text file, and
    // detect_leaks=0 turns off the leak check of AddressSanitizer in them.
    for (const char* name : {"a", "b"})
        runs.push_back(StartChild({std::string(VORLA_BUILD_DIR) + "/tools/vorlapack", "add",
                                   "--quiet", pack, folder.File(name)},
                                  {{"ASAN_OPTIONS", "detect_leaks=0"}},
                                  folder.File(std::string(name) + ".txt")));
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_GT(runs[i], 0);
        const int status = WaitChild(runs[i], 120000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << status << ": " << ReadFile(folder.File(i ? "b.txt" : "a.txt"));
    }
    // 1 + 80 + 80 pictures. Had one run replaced the other's work, only 81 would be left.
    EXPECT_EQ(Greys(pack).size(), 161u);
}

// A pack or a sheet behind a symbolic link is written at the link's target; the link stays.
TEST(PackBuild, WritesThroughSymbolicLinks) {
    TempDir folder;
    std::filesystem::create_directory(folder.File("kept"));
    const std::string real = folder.File("kept/p.dat"), link = folder.File("p.dat");
    ASSERT_EQ(Vorlapack({"build", real, GreyPng(folder.File("1.png"), 1)}).status, 0);
    // A relative target counts from the folder that holds the link, not from the working directory
    // of the command.
    std::filesystem::create_symlink("kept/p.dat", link);
    const std::string sheetLink = folder.File("sheet.png");
    std::filesystem::create_symlink("kept/sheet.png", sheetLink); // to a file still to be made

    ToolRun run = Vorlapack({"add", link, GreyPng(folder.File("2.png"), 2)});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Vorlapack({"sheet", link, sheetLink});
    ASSERT_EQ(run.status, 0) << run.err;
    // Moving a finished file onto the link's own name would put a regular file in its place, and
    // this check would fail.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_symlink(sheetLink));
    // Read by the real path, so the added record is known to have landed in the target.
    EXPECT_EQ(Greys(real), (std::vector<int>{1, 2}));
    EXPECT_TRUE(PackIsSheet(folder.File("kept/sheet.png")));

    run = Vorlapack({"build", link, GreyPng(folder.File("3.png"), 3)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Greys(real), std::vector<int>{3});
}

} // namespace

namespace {

// Copies the bytes, so the result stays usable after FreeAll has released the picture.
std::vector<uint8_t> PixelsOf(const Qimage& picture) {
    return std::vector<uint8_t>(picture.data, picture.data + picture.size);
}

} // namespace

TEST(PackBuild, FlowStepsAreOptionsAndOffByDefault) {
    TempDir folder;
    const std::string large = folder.File("wall-1920.png"), small = folder.File("wall-800.png");
    // Both sizes have the ratio 1.6 (1920 / 1200 and 800 / 500) and the same waves, so they are
    // one picture at two scales, with different bytes in their files.
    ASSERT_TRUE(SaveVips(Waves(1920, 1200, 5), large, VipsPng));
    ASSERT_TRUE(SaveVips(Waves(800, 500, 5), small, VipsPng));
    const std::string plain = folder.File("plain.dat"), flow = folder.File("flow.dat");
    ASSERT_EQ(Vorlapack({"build", plain, large, small}).status, 0);
    const ToolRun run =
        Vorlapack({"build", "--contrast", "--smooth", "--dedupe", flow, large, small});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("skipped '" + small + "': the same picture as '" + large + "'"),
              std::string::npos)
        << run.err;

    std::vector<Qimage> plainPictures = ReadPictures(plain), flowPictures = ReadPictures(flow);
    // Without --dedupe both copies stay in the pack.
    ASSERT_EQ(plainPictures.size(), 2u);
    ASSERT_EQ(flowPictures.size(), 1u);
    // The expected pixels are made by running the steps directly on the plain pack's picture,
    // which changes them in place. The tool has to match that byte for byte, so the steps must
    // work on the finished screen-sized grey picture.
    std::vector<uint8_t> expected = PixelsOf(plainPictures[0]);
    PhotoRunSteps(PhotoSteps::All(), expected, ShowWidth, ShowHeight);
    EXPECT_EQ(PixelsOf(flowPictures[0]), expected);
    // Guards the comparison above, which would also hold if the steps changed nothing.
    EXPECT_NE(PixelsOf(flowPictures[0]), PixelsOf(plainPictures[0]));
    FreeAll(plainPictures);
    FreeAll(flowPictures);

    const ToolRun kept = Vorlapack({"build", "--keep", "--contrast", flow, large});
    // The two options contradict each other, so this is a wrong command line and not a failed
    // build.
    EXPECT_EQ(kept.status, 2);
    EXPECT_NE(kept.err.find("not with --keep"), std::string::npos) << kept.err;
}
