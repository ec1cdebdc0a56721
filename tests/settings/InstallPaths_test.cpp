#include "framework/settings/InstallPaths.h"

#include "framework/settings/TextHelpers.h"
#include "tests/support/SettingsDir.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallPaths, InstalledFilesLieBesideTheProgramsFolder) {
    // The test program stands where an installed one would: <prefix>/bin.
    const std::string prefix =
        std::filesystem::path(ProgramFolder()).parent_path().parent_path().string();
    EXPECT_EQ(InstalledDataFolder(), prefix + "/share/vorlatic-effect/");
    EXPECT_EQ(InstalledHackPath(), prefix + "/libexec/xscreensaver/vorlatic-effect");
}

TEST(InstallPaths, DataFolderIsTheSettingWhenSetElseTheInstalledPictures) {
    const struct {
        const char* stored;
        std::string expected;
    } cases[] = {
        {"", InstalledDataFolder()},
        {"\"InstFolder\"=\"\"\n", InstalledDataFolder()},
        {"\"InstFolder\"=dword:00000001\n", InstalledDataFolder()},
        {"\"InstFolder\"=\"/opt/vorla\"\n", "/opt/vorla/"},
        // A set folder is taken as it is, missing or not: the caller reports it.
        {"\"InstFolder\"=\"/no/such/folder/\"\n", "/no/such/folder/"},
    };
    for (const auto& c : cases) {
        SettingsDir dir;
        dir.Put("HKEY_LOCAL_MACHINE.reg",
                std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]\n") +
                    c.stored);
        EXPECT_EQ(ReadDataFolder(), c.expected) << c.stored;
    }
}

} // namespace
