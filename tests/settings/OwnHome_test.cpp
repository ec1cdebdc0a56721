// The suite's own homes: every test process runs with a fresh, empty home in the build tree
// (tests/own-home.sh), whatever home the user who runs the suite has, so that no pack, settings
// or cache of theirs can take part in a test.
#include "framework/settings/PictureSource.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <pwd.h>

#include <cstdlib>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool Below(const std::string& path, const std::string& folder) {
    return path.rfind(folder + "/", 0) == 0;
}

TEST(OwnHome, ThisTestRunsInAFreshHomeOfItsOwn) {
    const std::string home = Env("HOME");
    ASSERT_TRUE(Below(home, VORLA_TEST_HOMES)) << home;
    EXPECT_NE(home, getpwuid(getuid())->pw_dir);
    EXPECT_TRUE(std::filesystem::is_empty(home)) << "an earlier test left something in " << home;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        EXPECT_TRUE(Below(Env(name), home)) << name << "=" << Env(name);
    // The pictures come from no pack of a user's.
    const PictureSourceInputs inputs = CurrentPictureSourceInputs("");
    EXPECT_TRUE(Below(inputs.userPack, home)) << inputs.userPack;
    EXPECT_NE(ChoosePictureSource(inputs).origin, PictureOrigin::UserPack);
}

// The same test, started through the launcher by a caller whose home holds a pack, settings
// and xscreensaver's folder: none of it reaches the test.
TEST(OwnHome, TheCallersHomeTakesNoPart) {
    TempDir caller;
    const std::string packs = caller.File(".local/share/vorlatic-effect");
    std::filesystem::create_directories(packs);
    WriteFile(packs + "/data.dat", "a pack of the caller's");
    WriteFile(caller.File(".xscreensaver"), "chooseRandomImages: True\nimageDirectory: ~\n");
    const std::string output = caller.File("output.txt");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status =
        WaitChild(StartChild({VORLA_OWN_HOME, VORLA_TEST_HOMES, self,
                              "--gtest_filter=OwnHome.ThisTestRunsInAFreshHomeOfItsOwn"},
                             {{"HOME", caller.Path()},
                              {"XDG_DATA_HOME", caller.File(".local/share")},
                              {"XDG_CONFIG_HOME", caller.Path()},
                              {"XDG_CACHE_HOME", caller.Path()},
                              {"XDG_STATE_HOME", caller.Path()}},
                             output),
                  60000);
    ASSERT_NE(status, -1);
    const std::string said = ReadFile(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
}

} // namespace
