// LogPlace: the trace file beside the program where it can be written and the folder is not the
// system's, else in the user's state folder, and the word on standard error where it goes.
#include "player/LogPlace.h"

#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(ChooseLogFile, BesideTheProgramElseInTheStateFolder) {
    TempDir temp;
    const std::string home = temp.File("home");
    const std::string program = temp.File("bin/");
    std::filesystem::create_directories(program);
    const std::string state = temp.File("state");
    const std::string blocked = temp.File("a file"); // no folder can be made below it
    WriteFile(blocked, "");
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    const struct {
        const char* name;
        std::string programFolder;
        const char* stateHome; // nullptr: unset
        std::string chosen, said;
    } cases[] = {
        {"a folder that takes it", program, nullptr, program + "trace.txt",
         "the trace goes to " + program + "trace.txt\n"},
        {"no such folder: the default state folder", temp.File("gone/"), nullptr,
         home + "/.local/state/vorlatic-effect/trace.txt",
         "the trace goes to " + home + "/.local/state/vorlatic-effect/trace.txt\n"},
        {"$XDG_STATE_HOME", temp.File("gone/"), state.c_str(), state + "/vorlatic-effect/trace.txt",
         "the trace goes to " + state + "/vorlatic-effect/"},
        {"nowhere to write", temp.File("gone/"), blocked.c_str(), "",
         "no trace: neither " + temp.File("gone/") + " nor " + blocked +
             "/vorlatic-effect/ can be written\n"},
        {"a relative $XDG_STATE_HOME counts as unset", temp.File("gone/"), "state",
         home + "/.local/state/vorlatic-effect/trace.txt", "the trace goes to"},
    };
    for (const auto& c : cases) {
        if (c.stateHome != nullptr)
            setenv("XDG_STATE_HOME", c.stateHome, 1);
        else
            unsetenv("XDG_STATE_HOME");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ChooseLogFile(c.programFolder, "trace.txt"), c.chosen) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        if (!c.chosen.empty()) {
            EXPECT_TRUE(FileExists(c.chosen)) << c.name;
        }
    }
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(IsSystemFolder, TheSystemsFoldersWhateverTheirSpelling) {
    TempDir temp;
    std::filesystem::create_symlink("/usr/bin", temp.File("link"));
    const struct {
        std::string folder;
        bool system;
    } cases[] = {
        {"/usr/bin/", true},
        {"/usr/local/bin/", true},
        {"/bin/", true},
        {"/opt/vorlatic/bin/", true},
        {"/", true},
        {"/usr/bin/../lib/", true},
        {temp.File("link/"), true},
        {temp.File(""), false},
        {"/home/someone/bin/", false},
        {"/usr-local/", false},
        {"/optional/bin/", false},
        {"/tmp/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSystemFolder(c.folder), c.system) << c.folder;
}

// Where the user may write into the program's folder because it is root, and the program is
// the system's, the trace still goes to the user's state folder: no file that no package owns.
TEST(ChooseLogFile, NeverInASystemFolderEvenWhereItCanBeWritten) {
    TempDir temp;
    const std::string name = "vorla-logplace-test-" + std::to_string(getpid()) + ".txt";
    setenv("XDG_STATE_HOME", temp.Path().c_str(), 1);
    testing::internal::CaptureStderr();
    const std::string chosen = ChooseLogFile("/usr/bin/", name);
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("XDG_STATE_HOME");
    const bool stray = std::filesystem::remove("/usr/bin/" + name);
    EXPECT_FALSE(stray) << "a trace file was made in /usr/bin";
    EXPECT_EQ(chosen, temp.Path() + "/vorlatic-effect/" + name);
    EXPECT_NE(said.find("the trace goes to " + chosen + "\n"), std::string::npos) << said;
}

} // namespace
