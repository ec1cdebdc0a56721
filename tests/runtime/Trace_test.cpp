#include "framework/runtime/ErrorBox.h"
#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"
#include "platform/SystemInfo.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>
#include <regex>

TEST(Trace, HeaderReplacesTheOldFile) {
    TempDir dir;
    const std::string name = dir.File("ErrorLog.txt");
    std::ofstream(name) << "old contents\r\n";
    TraceSetFile(name);
    TraceStart("SDLWrapper");
    TraceStop();
    const std::string text = ReadFile(name);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], "SDLWrapper");
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex("Trace started at \\d{4}-\\d\\d-\\d\\d, \\d\\d:\\d\\d")));
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("OS: .+ v\\d+\\.\\d+ - build \\d+ - .*")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("CPU: .+, processors: [1-9]\\d*")))
        << lines[3];
    EXPECT_EQ(lines[4], std::string(75, '_'));
}

TEST(Trace, OffWritesNothing) {
    TempDir dir;
    TraceSetFile(dir.File("ErrorLog.txt"));
    TraceStop();
    TraceLine("x");
    TraceBlock("x");
    TraceMemory();
    TraceDrive("/");
    GuardWarn(AreaFile, FileCannotClose);
    TraceException();
    EXPECT_FALSE(std::filesystem::exists(dir.File("ErrorLog.txt")));
    EXPECT_FALSE(TraceActive());
}

TEST(Trace, StartFailsQuietlyWhereNoFileCanBeMade) {
    TempDir dir;
    TraceSetFile(dir.File("missing/ErrorLog.txt"));
    TraceStart("x");
    EXPECT_FALSE(TraceActive());
    EXPECT_EQ(FileCount(), 0);
}

TEST(Trace, BlockSplitsOnCarriageReturnLineFeed) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {"#"}},
        {"one\r\ntwo", {"#one", "#two"}},
        {"one\r\n", {"#one"}},
        {"a\nb\rc", {"#a\nb\rc"}}, // lone line feeds and returns are no breaks
        {"\r\n\r\nx", {"#", "#", "#x"}},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        TraceBlock(c.text);
        // A lone LF inside a line survives in the file; read it back through the raw text.
        std::vector<std::string> body = trace.Body();
        EXPECT_EQ(body, c.lines);
    }
}

TEST(Trace, WarningReportAndDriveLines) {
    TraceCapture trace;
    GuardWarn(AreaFile, FileCannotClose);
    const std::vector<std::string> lines = trace.Body();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "?6:8;\"Cannot close file.\"");
    EXPECT_EQ(lines[1], "@;0");
    EXPECT_EQ(lines[6].rfind("#Drive /(", 0), 0u);
}

TEST(Trace, LinesKeepTheCurrentFileName) {
    TraceCapture trace;
    int32_t id = 0;
    FileOpenText(id, trace.dir().File("nowhere/a.txt"), FileModeRead);
    TraceLine("between");
    EXPECT_EQ(ErrorText(AreaFile, FileCannotOpen),
              "Cannot open file: " + trace.dir().File("nowhere/a.txt"));
}

// The machine report names this machine: its distribution, kernel and processor model.
TEST(Trace, MachineLinesNameThisMachine) {
    TempDir dir;
    TraceSetFile(dir.File("ErrorLog.txt"));
    TraceStart("title");
    TraceStop();
    const std::string text = ReadFile(dir.File("ErrorLog.txt"));
    const SysOsVersion os = SysOsInfo();
    const std::string expectedName = !os.distribution.empty() ? os.distribution : os.family;
    EXPECT_NE(text.find("OS: " + expectedName + " v"), std::string::npos) << text;
    EXPECT_NE(text.find(os.release), std::string::npos) << text;
    EXPECT_EQ(text.find("Windows"), std::string::npos) << text;
    EXPECT_EQ(text.find("Pentium"), std::string::npos) << text;
    const std::string model = SysCpuModel().empty() ? "N/A" : SysCpuModel();
    EXPECT_NE(text.find("CPU: " + model + ", processors: "), std::string::npos) << text;
}

TEST(Trace, ExceptionGoesToTheTrace) {
    TraceCapture trace;
    try {
        throw std::runtime_error("no palette");
    } catch (...) {
        TraceException();
    }
    const std::vector<std::string> lines = trace.Body();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Error: Exception std::runtime_error in module ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\nno palette."), std::string::npos);
    EXPECT_EQ(lines[1], "");
}

TEST(ErrorBox, CaptionAndHeadlessFallback) {
    EXPECT_EQ(AppTitle(), "test_runtime");
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    ErrorBox("Data folder does not exist!\r\n\"\"");
    const std::string printed = testing::internal::GetCapturedStderr();
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    // A terminal gets plain line feeds: no carriage return reaches standard error.
    EXPECT_EQ(printed, "test_runtime: Data folder does not exist!\n\"\"\n");
}
