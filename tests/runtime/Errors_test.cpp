#include "framework/runtime/Basic.h"
#include "framework/runtime/Errors.h"
#include "framework/runtime/Lifecycle.h"
#include "tests/support/TraceCapture.h"

#include <functional>

#include <gtest/gtest.h>
#include <regex>

TEST(Errors, Texts) {
    struct Case {
        int32_t area, code;
        const char* text;
    };
    const Case cases[] = {
        {0, 7, "No errors."},
        {5, 0, "No errors."},
        {4, 1, "Out of range."},
        {4, 2, "Not supported."},
        {4, 3, "Invalid variable type."},
        {4, 9, "General \"GEN\" error."},
        {5, 1, "Memory allocation fault."},
        {5, 2, "Memory manager fault."},
        {5, 3, "Memory reallocation fault."},
        {5, 4, "Memory could not be deallocated."},
        {5, 5, "Invalid memory request."},
        {5, 6, "Fatal memory manager error."},
        {5, -3, "General memory fault."},
        {6, 3, "Cannot read from file."},
        {6, 4, "Cannot write to file."},
        {6, 5, "Cannot seek in file."},
        {6, 8, "Cannot close file."},
        {6, 9, "File not exist."},
        {6, 10, "File name change failed."},
        {6, 11, "Fatal file manager fault."},
        {6, 12, "General file handling fault."},
        {7, 1, "Image format not supported."},
        {7, 2, "Invalid image format."},
        {7, 3, "Cannot decompress image data."},
        {7, 4, "Image header invalid."},
        {7, 5, "Cannot compress image data."},
        {7, 6, "Cannot initialize image function."},
        {7, 7, "Cannot initialize image compression data."},
        {7, 8, "Cannot open image file."},
        {7, 9, "Image data corrupted."},
        {7, 10, "Cannot realize palette."},
        {7, 11, "Cannot create image file."},
        {7, 12, "General image handling fault."},
        {8, 1, "Audio conversion error."},
        {8, 2, "Audio conversion error (ACM)."},
        {8, 3, "Audio conversion error (WAVE)."},
        {8, 4, "Invalid audio format."},
        {8, 5, "General audio handling fault."},
        {9, 1, "Cannot read from AVI file."},
        {9, 2, "Cannot write to AVI file."},
        {9, 3, "Cannot read audio data from AVI file."},
        {9, 4, "Cannot write audio data to AVI file."},
        {9, 5, "Cannot open AVI file."},
        {9, 6, "Cannot create AVI file."},
        {9, 7, "Cannot initialize AVI codec."},
        {9, 8, "AVI audio stream not valid (decompressor not found?), ignoring audio"},
        {9, 9, "General AVI handling fault."},
        {10, -1, "AVI subsystem malfunction: 4294967295"},
        {11, 12, "Video For Windows malfunction: 12"},
        {12, 1, "Invalid movie format."},
        {12, 2, "Cannot write to movie file."},
        {12, 3, "Cannot decompress movie image data."},
        {12, 4, "Cannot compress movie image data."},
        {12, 5, "Movie format not supported."},
        {12, 6, "Cannot open movie file."},
        {14, 7, "End of movie reached."},
        {14, 8, "Cannot create movie file."},
        {12, 9, "General \"MVI\" handling fault."},
        {13, 1, "Cannot open WAV file."},
        {13, 2, "Cannot create WAV file."},
        {13, 3, "Cannot read from WAV file."},
        {13, 4, "Cannot write to WAV file."},
        {13, 5, "Cannot seek in WAV file."},
        {13, 6, "general \"WAV\" handling fault."},
        {15, 1, "End of HAV movie reached."},
        {15, 2, "General \"HAV\" handling fault."},
        {16, 1, "UNI protocol fault."},
        {16, 2, "General \"UNI\" handling fault."},
        {17, 1, "End of FLIC movie reached."},
        {17, 2, "General \"FLIC\" handling fault."},
        {19, 5, "Fatal error in Audio Compression Manager: 5"},
        {20, 6, "Fatal error in Win-MM: 6"},
        {18, 3, "Undefined error: 18:3"},
        {21, 1, "Undefined error: 21:1"},
        {-2, 1, "Undefined error: 4294967294:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.area, c.code), c.text) << c.area << ":" << c.code;
}

TEST(Errors, SetErrorOutsideAGuardedOperationOnlyRecords) {
    TraceCapture trace;
    EXPECT_NO_THROW(MonSetError(5, 1));
    EXPECT_EQ(MonLastArea(), 5);
    EXPECT_EQ(MonLastCode(), 1);
    ASSERT_EQ(trace.Body().size(), 8u);
    EXPECT_EQ(trace.Body()[0], "!5:1;\"Memory allocation fault.\"");

    const size_t before = trace.Body().size();
    MonSetError(5, 0);
    MonSetError(0, 3);
    EXPECT_EQ(MonLastCode(), 1);
    EXPECT_EQ(trace.Body().size(), before);
}

TEST(Errors, UnexpectedExceptionBecomesEMon) {
    TraceCapture trace;
    uint8_t* block = nullptr;
    try {
        MonGuard([&] {
            MemAlloc(block, 40);
            throw std::runtime_error("disk on fire");
        });
        FAIL() << "no EMon";
    } catch (const EMon& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("std::runtime_error"), std::string::npos) << message;
        EXPECT_NE(message.find("\ndisk on fire."), std::string::npos) << message;
    }
    EXPECT_EQ(MemCount(), 0);
    ASSERT_FALSE(trace.Body().empty());
    EXPECT_EQ(trace.Body()[0].rfind("!3:2147483647;\"Exception ", 0), 0u) << trace.Body()[0];
}

TEST(Errors, AbortEndsQuietly) {
    TraceCapture trace;
    uint8_t* block = nullptr;
    EXPECT_NO_THROW(MonGuard([&] {
        MemAlloc(block, 8);
        MonAbort();
    }));
    EXPECT_TRUE(MemIsTracked(block)); // no rollback
    EXPECT_TRUE(trace.Body().empty());
    EXPECT_EQ(MonDepth(), 0);
    MemFree(block);
    EXPECT_THROW(MonAbort(), EMon); // outside a guarded operation it still raises
}

// A failure three levels deep: each level rolls back what it registered, the caller sees one
// EMon carrying the innermost text, and the report is written once.
TEST(Errors, NestedFailureReportsOnce) {
    TraceCapture trace;
    uint8_t* outer = nullptr;
    uint8_t* middle = nullptr;
    uint8_t* inner = nullptr;
    bool middleContinued = false;
    try {
        MonGuard([&] {
            MemAlloc(outer, 8);
            MonGuard([&] {
                MemAlloc(middle, 8);
                MonGuard([&] {
                    MemAlloc(inner, 8);
                    MonSetError(7, 6);
                });
                middleContinued = true;
            });
        });
        FAIL() << "no EMon";
    } catch (const EMon& e) {
        EXPECT_STREQ(e.what(), "Cannot initialize image function.");
    }
    EXPECT_FALSE(middleContinued);
    EXPECT_EQ(MemCount(), 0);
    EXPECT_EQ(MonDepth(), 0);
    EXPECT_EQ(MonLastArea(), 7);
    EXPECT_EQ(MonLastCode(), 6);

    const std::vector<std::string> lines = trace.Body();
    ASSERT_EQ(lines.size(), 8u);
    const std::string mb = "[0-9,]+ MB";
    const std::vector<std::string> golden = {
        "!7:6;\"Cannot initialize image function\\.\"",
        "@;0",
        "#Physical memory:",
        "#  total: " + mb + ", free: " + mb,
        "#Swap memory:",
        "#  total: " + mb + ", free: " + mb,
        "#Drive /\\([a-z0-9]*\\)",
        "#  total: " + mb + ", free: " + mb,
    };
    for (size_t i = 0; i < golden.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(golden[i]))) << lines[i];
}

// Work that catches a nested failure itself and goes on does not make the failure vanish.
TEST(Errors, CaughtNestedFailureStillFailsTheLevel) {
    uint8_t* outer = nullptr;
    bool continued = false;
    EXPECT_THROW(MonGuard([&] {
                     MemAlloc(outer, 8);
                     try {
                         MonGuard([] { MonSetError(5, 3); });
                     } catch (const EMon&) {
                     }
                     continued = true;
                 }),
                 EMon);
    EXPECT_TRUE(continued);
    EXPECT_EQ(MemCount(), 0);
    EXPECT_EQ(MonLastCode(), 3);
}

TEST(Errors, SuccessClearsTheLastError) {
    MonSetError(5, 1);
    MonGuard([] {});
    EXPECT_EQ(MonLastArea(), 0);
    EXPECT_EQ(MonLastCode(), 0);
}

TEST(Errors, TwoHundredFiftySixLevelsWork) {
    int reached = 0;
    std::function<void(int)> nest = [&](int level) {
        MonGuard([&] {
            reached = std::max(reached, level);
            if (level < MonMaxDepth) nest(level + 1);
        });
    };
    nest(1);
    EXPECT_EQ(reached, 256);
    EXPECT_EQ(MonDepth(), 0);
}

TEST(ErrorsDeathTest, LevelTwoHundredFiftySevenEndsTheProgram) {
    TempDir dir;
    const std::string log = dir.File("ErrorLog.txt");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            RuntimeStart(RuntimeOrder::ErrorsFirst);
            TraceSetFile(log);
            TraceStart("Test");
            for (int i = 0; i <= MonMaxDepth; ++i)
                MonEnter();
        },
        testing::ExitedWithCode(1), "Fatal error: internal monitoring overflow\\.");
    // The program ended through its normal exit path: the shutdown steps wrote their lines.
    EXPECT_NE(ReadFile(log).find("#Monitoring failure: 256 hanging processes.\r\n"),
              std::string::npos);
}
