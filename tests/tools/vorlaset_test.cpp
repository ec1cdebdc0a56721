// vorlaset as an installation runs it: the value stored, or a line saying which file is in the
// way and why, and never a hang on a FIFO.
#include "framework/settings/SharedSettings.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(Vorlaset, StoresTheValueOrSaysWhyNot) {
    TempDir temp;
    const std::string folder = temp.File("settings");
    const std::string file = folder + "/HKEY_LOCAL_MACHINE.reg";
    const struct {
        const char* name;
        std::string settingsPath;
        const char* fifoAt; // nullptr: none
        // The exit status and the whole output must match exactly, so an extra line of output
        // fails a case too.
        int status;
        std::string said;
    } cases[] = {
        {"a FIFO as the file", folder, "HKEY_LOCAL_MACHINE.reg", 1,
         "vorlaset: could not write InstFolder: \"" + file +
             "\" is a named pipe (FIFO), not a regular file\n"},
        {"a FIFO as the lock", folder, "HKEY_LOCAL_MACHINE.reg.lock", 1,
         "vorlaset: could not write InstFolder: \"" + file +
             ".lock\" is a named pipe (FIFO), not a regular file\n"},
        {"a settings path that is a file", file, nullptr, 1,
         "vorlaset: could not write InstFolder: \"" + file + "\" is a file, not a folder\n"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder. Otherwise the FIFO of the first case would still
        // be at `file` in the third, where opening it for writing could block the test itself.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        if (c.fifoAt != nullptr) {
            ASSERT_EQ(mkfifo((folder + "/" + c.fifoAt).c_str(), 0666), 0);
        } else if (c.settingsPath == file) {
            WriteFile(file, "REGEDIT4\n");
        }
        const std::string output = temp.File("output.txt");
        std::filesystem::remove(output);
        const pid_t run =
            StartChild({std::string(VORLA_BUILD_DIR) + "/tools/vorlaset", "InstFolder", "/opt/v/"},
                       {{"VORLA_SETTINGS_DIR", c.settingsPath}}, output);
        // The result is a raw wait status, and -1 means the child outlasted the limit, so that is
        // ruled out before WIFEXITED decodes it. A child killed by a signal fails the check as
        // well.
        const int status = WaitChild(run, 15000);
        ASSERT_NE(status, -1) << c.name << ": vorlaset did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.name;
        EXPECT_EQ(ReadFile(output), c.said) << c.name;
    }
    // Set in the test's own process because ReadInstFolder below runs here and must look where the
    // child wrote. The folder is removed first, so storing also has to work without one, and
    // "/opt/v" must read back with a slash at its end.
    setenv("VORLA_SETTINGS_DIR", folder.c_str(), 1);
    std::filesystem::remove_all(folder);
    const pid_t run =
        StartChild({std::string(VORLA_BUILD_DIR) + "/tools/vorlaset", "InstFolder", "/opt/v"}, {});
    ASSERT_EQ(WaitChild(run, 15000), 0);
    EXPECT_EQ(ReadInstFolder(), "/opt/v/");
    unsetenv("VORLA_SETTINGS_DIR");
}

} // namespace
