/*
 * Feeds PackProgress made-up file counts and elapsed seconds and compares the exact bytes it
 * writes to a temporary stream. Since the times are passed to Step, rates and remaining times come
 * out the same on any machine. The tests cover plain log lines, the line redrawn on a terminal,
 * its shortening and the quiet mode.
 */
#include "tools/PackProgress.h"

#include "tests/support/PackToolKit.h"

namespace {

// What the progress wrote to its stream.
struct Captured {
    std::FILE* stream = std::tmpfile();
    std::string Text() { return Slurp(stream); }
};

// At file 100, 50 seconds have passed: 2.0 pictures/s, and the 150 files left take 75 seconds,
// 1:15. File 250 gets no line, and End adds none.
TEST(PackProgress, AwayFromATerminalALineEveryHundredFiles) {
    Captured out;
    PackProgress progress(out.stream, false, false, 0, 250);
    for (int done = 1; done <= 250; ++done)
        progress.Step(done, "photo.jpg", done * 0.5);
    progress.End();
    EXPECT_EQ(out.Text(), "vorlapack: 100/250 files, 2.0 pictures/s, 1:15 left\n"
                          "vorlapack: 200/250 files, 2.0 pictures/s, 0:25 left\n");
}

TEST(PackProgress, OnATerminalOneLineRewrittenInPlace) {
    Captured out;
    PackProgress progress(out.stream, true, false, 0, 4000);
    progress.Step(1, "a.jpg", 0.25);
    progress.Step(2, "b.jpg", 0.3); // within a tenth of a second: not drawn
    // A note erases the progress line, prints its own line and draws the last drawn progress
    // again, here still 1/4000.
    progress.Note("skipped 'c.txt': not an image");
    progress.Step(3600, "d\n.jpg", 1800);
    progress.End();
    EXPECT_EQ(out.Text(), "\rvorlapack: 1/4000 'a.jpg' 4.0 pictures/s, 16:40 left\x1b[K"
                          "\r\x1b[Kvorlapack: skipped 'c.txt': not an image\n"
                          "\rvorlapack: 1/4000 'a.jpg' 4.0 pictures/s, 16:40 left\x1b[K"
                          "\rvorlapack: 3600/4000 'd\\n.jpg' 2.0 pictures/s, 3:20 left\x1b[K"
                          "\r\x1b[K");
}

TEST(PackProgress, LineStaysNarrowerThanTheTerminal) {
    struct Case {
        int columns;
        std::string expected;
    };
    const std::string name = "photos/2019/summer/IMG_0001.jpg";
    const std::vector<Case> cases = {
        {80, "\rvorlapack: 5/9 '" + name + "' 1.0 pictures/s, 0:04 left\x1b[K"},
        {60, "\rvorlapack: 5/9 ...r/IMG_0001.jpg' 1.0 pictures/s, 0:04 left\x1b[K"},
        {30, "\rvorlapack: 5/9 ...G_0001.jpg'\x1b[K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        Captured out;
        PackProgress progress(out.stream, true, false, c.columns, 9);
        progress.Step(5, name, 5);
        const std::string text = out.Text();
        EXPECT_EQ(text, c.expected);
        // The 4 bytes are \r and the three of the erase sequence. The shortened lines are 59 and
        // 29 characters wide, one less than the terminal.
        EXPECT_LT(text.size() - 4, size_t(c.columns)) << "without \\r and the erase sequence";
    }
}

TEST(PackProgress, QuietShowsOnlyNotes) {
    for (bool terminal : {false, true}) {
        Captured out;
        PackProgress progress(out.stream, terminal, true, 80, 300);
        for (int done = 1; done <= 300; ++done)
            progress.Step(done, "x.jpg", done);
        progress.Note("skipped 'y': empty file");
        progress.End();
        EXPECT_EQ(out.Text(), "vorlapack: skipped 'y': empty file\n");
    }
}

} // namespace
