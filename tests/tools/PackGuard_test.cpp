#include "tools/PackGuard.h"

#include "tests/support/ImageFiles.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/PackToolKit.h"
#include "tests/support/TestKit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

std::string VorlapackPath() {
    return std::string(VORLA_BUILD_DIR) + "/tools/vorlapack";
}

// Starts vorlapack with `args`. `fileSizeLimit` (bytes; 0 for none) is the child's RLIMIT_FSIZE,
// as `ulimit -f` sets it.
pid_t StartVorlapack(const std::vector<std::string>& args, const std::string& output,
                     rlim_t fileSizeLimit = 0) {
    std::vector<std::string> argv{VorlapackPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (fileSizeLimit > 0) {
        const rlimit limited{fileSizeLimit, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    const pid_t pid = StartChild(argv, {{"ASAN_OPTIONS", "detect_leaks=0"}}, output);
    setrlimit(RLIMIT_FSIZE, &before);
    return pid;
}

// A folder of `count` links to one 1600 x 1200 photo: a build of it runs for a while.
std::string ManyPictures(const TempDir& folder, int count) {
    const std::string photo = folder.File("photo.png");
    EXPECT_TRUE(SaveVips(Quadrants(1600, 1200), photo, VipsPng));
    const std::string many = folder.File("many");
    std::filesystem::create_directory(many);
    for (int i = 0; i < count; ++i)
        std::filesystem::create_symlink(photo, many + "/" + std::to_string(i) + ".png");
    return many;
}

// True once the pack's temporary file holds a few pictures.
bool Writing(const TempDir& folder) {
    const auto temps = TemporariesOf(folder.Path(), "pack.dat");
    std::error_code error;
    return temps.size() == 1 && std::filesystem::file_size(temps[0], error) > 640 * 480;
}

// Any signal that ends the program, or a crash, in the middle of a build removes the temporary
// pack and keeps the old one; the program still ends as the signal says. SIGPIPE is ignored.
TEST(PackGuard, NoSignalLeavesATemporaryFileBehind) {
    TempDir folder;
    const std::string many = ManyPictures(folder, 2000);
    const std::string pack = WriteBytes(folder.File("pack.dat"), MakePack({SoundRecord(1)}));
    const PackBytes old = ReadAll(pack);
    struct Case {
        const char* name;
        int signal;
        rlim_t fileSizeLimit; // bytes; the kernel's own SIGXFSZ instead of one sent
    };
    const std::vector<Case> cases = {
        {"SIGINT", SIGINT, 0},     {"SIGTERM", SIGTERM, 0},
        {"SIGHUP", SIGHUP, 0},     {"SIGQUIT", SIGQUIT, 0},
        {"SIGUSR1", SIGUSR1, 0},   {"SIGALRM", SIGALRM, 0},
        {"SIGXFSZ", SIGXFSZ, 0},   {"ulimit -f", SIGXFSZ, 4 * 640 * 480},
        {"SIGABRT", SIGABRT, 0},   {"SIGSEGV", SIGSEGV, 0},
        {"SIGRTMIN", SIGRTMIN, 0}, {"SIGPIPE", SIGPIPE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = StartVorlapack({"build", "--quiet", pack, many},
                                         folder.File("output.txt"), c.fileSizeLimit);
        ASSERT_GT(pid, 0);
        if (c.fileSizeLimit == 0) {
            ASSERT_TRUE(WaitFor([&] { return Writing(folder); }, 60000));
            kill(pid, c.signal);
        }
        if (c.signal == SIGPIPE) {
            // Ignored: the build goes on until something else ends it.
            EXPECT_EQ(WaitChild(pid, 1000), -1) << "ended by SIGPIPE";
            kill(pid, SIGTERM);
        }
        const int status = WaitChild(pid, 20000);
        ASSERT_NE(status, -1) << "still running";
        if (c.signal == SIGSEGV) {
            // A crash may go on to a sanitizer's report, which exits or aborts instead.
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal == SIGPIPE ? SIGTERM : c.signal);
        }
        EXPECT_TRUE(TemporariesOf(folder.Path(), "pack.dat").empty());
        EXPECT_EQ(ReadAll(pack), old);
    }
}

// Starts vorlapack with its standard output and error on a pipe that nobody reads any more, as
// `vorlapack build ... 2>&1 | head -1` leaves it once head has ended.
pid_t StartWithClosedOutput(const std::string& fifo, const std::vector<std::string>& args) {
    if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
    // A reader while the child opens its end, then none: posix_spawn returns after the child's
    // file actions are done.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const pid_t pid = StartVorlapack(args, fifo);
    close(reader);
    return pid;
}

// Messages that cannot be written fail quietly; the pack is written all the same.
TEST(PackGuard, ClosedOutputNeitherEndsTheBuildNorLosesThePack) {
    TempDir folder;
    const std::string photo = folder.File("photo.png");
    ASSERT_TRUE(SaveVips(Quadrants(64, 48), photo, VipsPng));
    const std::string notes = WriteBytes(folder.File("notes.txt"), PackBytes(20, 'x'));
    const std::string pack = folder.File("pack.dat");
    // The skipped file's line is written while the pack is being written.
    const pid_t pid =
        StartWithClosedOutput(folder.File("output"), {"build", pack, photo, notes, photo});
    ASSERT_GT(pid, 0);
    const int status = WaitChild(pid, 60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(pack).size(), 2u * (24 + 640 * 480));
    EXPECT_TRUE(TemporariesOf(folder.Path(), "pack.dat").empty());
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
