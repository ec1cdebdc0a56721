#include "tools/PackDecoder.h"

#include "tests/support/ImageFiles.h"
#include "tests/support/TestKit.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

// Each worker used to decode up to two pictures ahead, whatever their size: eight 120-megapixel
// pictures took 1 GB with one worker and 2.9 GB with four. The pictures in flight now stay
// within the budget, plus the one the reader needs next, however many workers run ahead.
TEST(PackDecoder, PicturesInFlightStayWithinTheBudget) {
    TempDir folder;
    constexpr int Width = 200, Height = 150, Count = 8;
    constexpr int64_t PictureBytes = Width * Height * 3;
    std::vector<PackInput> inputs;
    for (int i = 0; i < Count; ++i) {
        inputs.push_back({folder.File(std::to_string(i) + ".png"), ""});
        ASSERT_TRUE(
            SaveVips(Solid(Width, Height, {uint8_t(i), 0, 0}), inputs.back().path, VipsPng));
    }
    const int64_t budget = PictureBytes * 5 / 2;
    PackDecoder decoder(inputs, 0, 0, Count, budget);
    // The workers run ahead before anything is read: two pictures side by side, whatever the
    // machine's speed; then they get half a second more to go past the budget, if they would.
    ASSERT_TRUE(WaitFor([&] { return decoder.PeakBytes() >= 2 * PictureBytes; }, 60000))
        << "pictures are not decoded side by side";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PackDecoded next;
    for (int i = 0; i < Count; ++i) {
        ASSERT_TRUE(decoder.Next(next));
        ASSERT_TRUE(next.ok) << next.reason;
        EXPECT_EQ(next.index, size_t(i));
        EXPECT_EQ(next.image.pixels[2], i) << "red of the first pixel";
    }
    EXPECT_FALSE(decoder.Next(next));
    EXPECT_LE(decoder.PeakBytes(), budget + PictureBytes);
}

// A picture larger than the whole budget is still decoded, one at a time.
TEST(PackDecoder, PicturesLargerThanTheBudgetGoOneByOne) {
    TempDir folder;
    std::vector<PackInput> inputs;
    for (int i = 0; i < 4; ++i) {
        inputs.push_back({folder.File(std::to_string(i) + ".png"), ""});
        ASSERT_TRUE(SaveVips(Quadrants(40, 30), inputs.back().path, VipsPng));
    }
    PackDecoder decoder(inputs, 0, 0, 4, 100);
    PackDecoded next;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(decoder.Next(next));
        EXPECT_TRUE(next.ok) << next.reason;
    }
    EXPECT_FALSE(decoder.Next(next));
    EXPECT_EQ(decoder.PeakBytes(), 40 * 30 * 3);
}

} // namespace
