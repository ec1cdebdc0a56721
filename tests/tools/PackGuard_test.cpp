#include "tools/PackGuard.h"

#include "tests/support/ImageFiles.h"
#include "tests/support/PackFixtures.h"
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

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Ctrl-C or SIGTERM in the middle of a build removes the temporary pack and keeps the old one.
TEST(PackGuard, InterruptedBuildRemovesItsTemporaryFile) {
    TempDir folder;
    const std::string photo = folder.File("photo.png");
    ASSERT_TRUE(SaveVips(Quadrants(1600, 1200), photo, VipsPng));
    const std::string many = folder.File("many");
    std::filesystem::create_directory(many);
    for (int i = 0; i < 2000; ++i)
        std::filesystem::create_symlink(photo, many + "/" + std::to_string(i) + ".png");
    const std::string pack = WriteBytes(folder.File("pack.dat"), MakePack({SoundRecord(1)}));
    const PackBytes old = ReadAll(pack);
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid =
            StartChild({VorlapackPath(), "build", "--quiet", pack, many},
                       {{"ASAN_OPTIONS", "detect_leaks=0"}}, folder.File("output.txt"));
        ASSERT_GT(pid, 0);
        // The temporary file is there, and some pictures are in it.
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto temps = FilesStartingWith(folder.Path(), "pack.dat.");
                return temps.size() == 1 && std::filesystem::file_size(temps[0]) > 640 * 480;
            },
            60000));
        kill(pid, signal);
        const int status = WaitChild(pid, 20000);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(FilesStartingWith(folder.Path(), "pack.dat.").empty());
        EXPECT_EQ(ReadAll(pack), old);
    }
}

// check and sheet open without blocking: a FIFO is refused at once instead of waiting for a
// writer that never comes.
TEST(PackGuard, FifoIsRefusedWithoutWaiting) {
    TempDir folder;
    const std::string fifo = folder.File("data.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", fifo},
                                                 {"list", fifo},
                                                 {"sheet", fifo, folder.File("sheet.png")},
                                                 {"add", fifo, fifo}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> argv{VorlapackPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string output = folder.File(args[0] + ".txt");
        const pid_t pid = StartChild(argv, {{"ASAN_OPTIONS", "detect_leaks=0"}}, output);
        const int status = WaitChild(pid, 10000);
        if (status == -1) kill(pid, SIGKILL), WaitChild(pid, 5000);
        ASSERT_NE(status, -1) << "still waiting on the FIFO";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_NE(ReadFile(output).find("cannot open pack '" + fifo + "': a FIFO, not a pack file"),
                  std::string::npos)
            << ReadFile(output);
    }
}

} // namespace
