#include "platform/IniFile.h"

#include "tests/support/ChildRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string Old = "; kept\r\n[boot]\r\nshell=x\r\n";
const std::string New = "; kept\r\n[boot]\r\nshell=x\r\nSCRNSAVE.EXE=/opt/run\r\n";

// Links planted next to the file must never lead a write elsewhere: not the temporary file's
// name, not the lock's. A write through the file's own link reaches the link's end.
TEST(IniFile, WritesNeverFollowPlantedLinksAndGoThroughTheFilesOwnLink) {
    const struct {
        const char* linkAt; // name in the folder that is a link to "elsewhere/victim"
        bool written;       // IniWriteString succeeds
        const std::string& victimAfter;
        const std::string& iniAfter; // read through the link where it is one
    } cases[] = {
        {"system.ini.tmp", true, Old, New},
        {"system.ini.lock", false, Old, Old},
        {"system.ini", true, New, New},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string ini = dir.File("system.ini");
        const std::string victim = dir.File("elsewhere/victim");
        std::filesystem::create_directory(dir.File("elsewhere"));
        std::ofstream(victim, std::ios::binary) << Old;
        if (std::string(c.linkAt) != "system.ini") std::ofstream(ini, std::ios::binary) << Old;
        std::filesystem::create_symlink(victim, dir.File(c.linkAt));

        EXPECT_EQ(IniWriteString(ini, "boot", "SCRNSAVE.EXE", "/opt/run"), c.written) << c.linkAt;
        EXPECT_EQ(ReadFile(victim), c.victimAfter) << c.linkAt;
        EXPECT_EQ(ReadFile(ini), c.iniAfter) << c.linkAt;
        EXPECT_EQ(std::filesystem::is_symlink(ini), std::string(c.linkAt) == "system.ini")
            << c.linkAt;
    }
}

TEST(IniFile, FifoInPlaceOfTheFileIsRefusedWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("system.ini").c_str(), 0666), 0);
    EXPECT_EQ(RunInChild([&] {
                  return IniWriteString(dir.File("system.ini"), "boot", "SCRNSAVE.EXE", "x") ? 1
                                                                                             : 0;
              }),
              0);
}

} // namespace
