#include "framework/runtime/Errors.h"
#include "framework/runtime/Lifecycle.h"
#include "framework/runtime/TrackedResources.h"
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
        {AreaNone, 7, "No errors."},
        {AreaMemory, 0, "No errors."},
        {AreaGeneral, GenOutOfRange, "Out of range."},
        {AreaGeneral, GenNotSupported, "Not supported."},
        {AreaGeneral, GenInvalidType, "Invalid variable type."},
        {AreaGeneral, 9, "General \"GEN\" error."},
        {AreaMemory, MemAllocFault, "Memory allocation fault."},
        {AreaMemory, MemManagerFault, "Memory manager fault."},
        {AreaMemory, MemReallocFault, "Memory reallocation fault."},
        {AreaMemory, MemFreeFault, "Memory could not be deallocated."},
        {AreaMemory, MemInvalidRequest, "Invalid memory request."},
        {AreaMemory, MemFatal, "Fatal memory manager error."},
        {AreaMemory, -3, "General memory fault."},
        {AreaFile, FileCannotRead, "Cannot read from file."},
        {AreaFile, FileCannotWrite, "Cannot write to file."},
        {AreaFile, FileCannotSeek, "Cannot seek in file."},
        {AreaFile, FileCannotClose, "Cannot close file."},
        {AreaFile, FileNotExist, "File not exist."},
        {AreaFile, FileRenameFailed, "File name change failed."},
        {AreaFile, FileFatal, "Fatal file manager fault."},
        {AreaFile, 12, "General file handling fault."},
        {AreaImage, ImgFormatNotSupported, "Image format not supported."},
        {AreaImage, ImgInvalidFormat, "Invalid image format."},
        {AreaImage, ImgCannotDecompress, "Cannot decompress image data."},
        {AreaImage, ImgHeaderInvalid, "Image header invalid."},
        {AreaImage, ImgCannotCompress, "Cannot compress image data."},
        {AreaImage, ImgCannotInitialize, "Cannot initialize image function."},
        {AreaImage, ImgCannotInitCompression, "Cannot initialize image compression data."},
        {AreaImage, ImgCannotOpenFile, "Cannot open image file."},
        {AreaImage, ImgDataCorrupted, "Image data corrupted."},
        {AreaImage, ImgCannotRealizePalette, "Cannot realize palette."},
        {AreaImage, ImgCannotCreateFile, "Cannot create image file."},
        {AreaImage, 12, "General image handling fault."},
        {8, 1, "Undefined error: 8:1"},
        {17, 1, "Undefined error: 17:1"},
        {20, 6, "Undefined error: 20:6"},
        {18, 3, "Undefined error: 18:3"},
        {21, 1, "Undefined error: 21:1"},
        {-2, 1, "Undefined error: 4294967294:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.area, c.code), c.text) << c.area << ":" << c.code;
}

TEST(Errors, SetErrorOutsideAGuardedOperationOnlyRecords) {
    TraceCapture trace;
    EXPECT_NO_THROW(GuardFail(AreaMemory, MemAllocFault));
    EXPECT_EQ(GuardLastArea(), AreaMemory);
    EXPECT_EQ(GuardLastCode(), MemAllocFault);
    ASSERT_EQ(trace.Body().size(), 8u);
    EXPECT_EQ(trace.Body()[0], "!5:1;\"Memory allocation fault.\"");

    const size_t before = trace.Body().size();
    GuardFail(AreaMemory, 0);
    GuardFail(AreaNone, 3);
    EXPECT_EQ(GuardLastCode(), MemAllocFault);
    EXPECT_EQ(trace.Body().size(), before);
}

TEST(Errors, UnexpectedExceptionBecomesEMon) {
    TraceCapture trace;
    uint8_t* block = nullptr;
    try {
        GuardedRun([&] {
            MemAlloc(block, 40);
            throw std::runtime_error("disk on fire");
        });
        FAIL() << "no GuardError";
    } catch (const GuardError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("std::runtime_error"), std::string::npos) << message;
        EXPECT_NE(message.find("\ndisk on fire."), std::string::npos) << message;
    }
    EXPECT_EQ(MemCount(), 0);
    ASSERT_FALSE(trace.Body().empty());
    EXPECT_EQ(trace.Body()[0].rfind("!3:2147483647;\"Exception ", 0), 0u) << trace.Body()[0];
}

// The description of an unexpected exception leaves with the failed levels, through every
// enclosing one, and is not kept anywhere once they are left.
TEST(Errors, UnexpectedExceptionTravelsOutwardWithItsDescription) {
    TraceCapture trace;
    try {
        GuardedRun(
            [] { GuardedRun([] { GuardedRun([] { throw std::logic_error("deep down"); }); }); });
        FAIL() << "no GuardError";
    } catch (const GuardError& e) {
        EXPECT_NE(std::string(e.what()).find("std::logic_error"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\ndeep down."), std::string::npos) << e.what();
    }
    EXPECT_EQ(GuardLastArea(), AreaUnexpected);
    EXPECT_EQ(GuardLastCode(), GuardUnexpectedCode);
    EXPECT_EQ(ErrorText(AreaUnexpected, GuardUnexpectedCode), "Unexpected exception.");
    try {
        GuardedRun([] { GuardFail(AreaImage, ImgCannotInitialize); });
    } catch (const GuardError& e) {
        EXPECT_STREQ(e.what(), "Cannot initialize image function.");
    }
}

TEST(Errors, AbortEndsQuietly) {
    TraceCapture trace;
    uint8_t* block = nullptr;
    EXPECT_NO_THROW(GuardedRun([&] {
        MemAlloc(block, 8);
        GuardAbort();
    }));
    EXPECT_TRUE(MemIsTracked(block)); // no rollback
    EXPECT_TRUE(trace.Body().empty());
    EXPECT_EQ(GuardDepth(), 0);
    MemFree(block);
    EXPECT_THROW(GuardAbort(), GuardError); // outside a guarded operation it still raises
}

// A failure three levels deep: each level rolls back what it registered, the caller sees one
// GuardError carrying the innermost text, and the report is written once.
TEST(Errors, NestedFailureReportsOnce) {
    TraceCapture trace;
    uint8_t* outer = nullptr;
    uint8_t* middle = nullptr;
    uint8_t* inner = nullptr;
    bool middleContinued = false;
    try {
        GuardedRun([&] {
            MemAlloc(outer, 8);
            GuardedRun([&] {
                MemAlloc(middle, 8);
                GuardedRun([&] {
                    MemAlloc(inner, 8);
                    GuardFail(AreaImage, ImgCannotInitialize);
                });
                middleContinued = true;
            });
        });
        FAIL() << "no GuardError";
    } catch (const GuardError& e) {
        EXPECT_STREQ(e.what(), "Cannot initialize image function.");
    }
    EXPECT_FALSE(middleContinued);
    EXPECT_EQ(MemCount(), 0);
    EXPECT_EQ(GuardDepth(), 0);
    EXPECT_EQ(GuardLastArea(), AreaImage);
    EXPECT_EQ(GuardLastCode(), ImgCannotInitialize);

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
    EXPECT_THROW(GuardedRun([&] {
                     MemAlloc(outer, 8);
                     try {
                         GuardedRun([] { GuardFail(AreaMemory, MemReallocFault); });
                     } catch (const GuardError&) {
                     }
                     continued = true;
                 }),
                 GuardError);
    EXPECT_TRUE(continued);
    EXPECT_EQ(MemCount(), 0);
    EXPECT_EQ(GuardLastCode(), MemReallocFault);
}

TEST(Errors, SuccessClearsTheLastError) {
    GuardFail(AreaMemory, MemAllocFault);
    GuardedRun([] {});
    EXPECT_EQ(GuardLastArea(), AreaNone);
    EXPECT_EQ(GuardLastCode(), 0);
}

TEST(Errors, TwoHundredFiftySixLevelsWork) {
    int reached = 0;
    std::function<void(int)> nest = [&](int level) {
        GuardedRun([&] {
            reached = std::max(reached, level);
            if (level < GuardMaxDepth) nest(level + 1);
        });
    };
    nest(1);
    EXPECT_EQ(reached, 256);
    EXPECT_EQ(GuardDepth(), 0);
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
            for (int i = 0; i <= GuardMaxDepth; ++i)
                GuardEnter();
        },
        testing::ExitedWithCode(1), "Fatal error: internal monitoring overflow\\.");
    // The program ended through its normal exit path: the shutdown steps wrote their lines.
    EXPECT_NE(ReadFile(log).find("#Monitoring failure: 256 hanging processes.\r\n"),
              std::string::npos);
}
