/*
 * Drives the real script with the built vorlaassoc tool over a throwaway desktop, then reads the
 * resulting association back through the same registry calls the program has. The altered
 * environment is needed only while the script runs.
 */
#include "framework/process/ProcessControl.h"
#include "framework/settings/RegistryAccess.h"

#include "tests/support/SettingsDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs scripts/register-html-handler against a made-up desktop: a stand-in xdg-mime names
// "web-browser.desktop", found as applications/web/browser.desktop under XDG_DATA_HOME.
TEST(RegisterHtmlHandler, FillsTheHtmlClassFromTheDefaultBrowser) {
    SettingsDir dir;
    const std::string bin = dir.File("bin"), apps = dir.File("data/applications/web");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(apps);
    dir.Put("bin/xdg-mime", "#!/bin/sh\necho web-browser.desktop\n");
    chmod(dir.File("bin/xdg-mime").c_str(), 0755);
    dir.Put("data/applications/web/browser.desktop",
            "[Desktop Entry]\nType=Application\nExec=\"/opt/web browser/run\" --new %U\n");

    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    const std::string script = std::string(VORLA_SOURCE_DIR) + "/scripts/register-html-handler";
    const std::string tool = std::string(VORLA_BUILD_DIR) + "/tools/vorlaassoc";
    bool ran = RunAndWait(script, "--tool \"" + tool + "\"", "", false);
    // PATH is restored before ASSERT_TRUE, which leaves the test at once on failure.
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("XDG_DATA_HOME");

    ASSERT_TRUE(ran);
    EXPECT_EQ(RegExtClass(".html"), "htmlfile");
    EXPECT_EQ(RegVerbCommand("htmlfile", "open"), "\"/opt/web browser/run\" --new \"%1\"");
}

} // namespace
