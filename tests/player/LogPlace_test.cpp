// LogPlace: the trace file beside the program where it can be written, else in the user's state
// folder, and the word on standard error when it is not beside the program.
#include "player/LogPlace.h"

#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
        {"a folder that takes it", program, nullptr, program + "trace.txt", ""},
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
        if (c.said.empty())
            EXPECT_EQ(said, "") << c.name;
        else
            EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        if (!c.chosen.empty()) {
            EXPECT_TRUE(FileExists(c.chosen)) << c.name;
        }
    }
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
