#include "tools/PackDecoder.h"

#include "tests/support/ImageFiles.h"
#include "tests/support/TestKit.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

std::string VorlapackPath() {
    return std::string(VORLA_BUILD_DIR) + "/tools/vorlapack";
}

// Runs vorlapack with the arguments as a process of its own; its exit status and output.
std::pair<int, std::string> RunVorlapack(const std::vector<std::string>& args,
                                         const std::string& output) {
    std::remove(output.c_str());
    std::vector<std::string> argv{VorlapackPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = StartChild(argv, {{"ASAN_OPTIONS", "detect_leaks=0"}}, output);
    const int status = pid > 0 ? WaitChild(pid, 60000) : -1;
    if (status == -1 && pid > 0) kill(pid, SIGKILL), WaitChild(pid, 5000);
    return {status, ReadFile(output)};
}

// A worker that finds no file left ends at once. It used to tell libvips that its thread was
// done while another worker was still starting libvips, or before anyone had: a crash in about
// four runs in ten with one picture and two workers, and in every run where no file reached
// libvips at all. Only a fresh process shows it, one where libvips has not started yet, so each
// run is a process of its own, with many more workers than files.
TEST(PackDecoder, IdleWorkersEndSafelyInAFreshProcess) {
    TempDir folder;
    const std::string photo = folder.File("one.png");
    ASSERT_TRUE(SaveVips(Quadrants(80, 60), photo, VipsPng));
    const std::string fifos = folder.File("fifos");
    std::filesystem::create_directory(fifos);
    ASSERT_EQ(mkfifo((fifos + "/a.png").c_str(), 0600), 0);
    const std::string pack = folder.File("out.dat"), output = folder.File("run.txt");

    const auto [status, text] = RunVorlapack({"build", "--jobs", "4", pack, fifos}, output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << text;
    EXPECT_NE(text.find("no picture could be read from the 1 files given"), std::string::npos)
        << text;

    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto [status, text] =
            RunVorlapack({"build", "--quiet", "--jobs", "32", pack, photo}, output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << text;
    }
}

} // namespace
