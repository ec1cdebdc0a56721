#include "player/PlayerMain.h"

#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "platform/QuitSignal.h"
#include "player/FramePace.h"
#include "player/MemoryPresenter.h"
#include "player/PlayerState.h"
#include "tests/support/PackFixtures.h"
#include "tests/support/SettingsDir.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace {

TEST(DayNumber, CountsDaysFromTheEndOf1899InLocalTime) {
    struct Case {
        int year, month, day;
        int32_t number;
    };
    const Case cases[] = {
        {1899, 12, 31, 1}, {1900, 3, 1, 61}, {2000, 1, 1, 36526}, {2026, 12, 15, 46371}};
    for (const Case& c : cases) {
        tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_isdst = -1;
        EXPECT_EQ(DayNumber(int64_t(mktime(&local))), c.number) << c.year << "-" << c.month;
        local.tm_hour = 0;
        local.tm_min = 1;
        EXPECT_EQ(DayNumber(int64_t(mktime(&local))), c.number) << c.year << "-" << c.month;
    }
}

} // namespace

namespace {

// A presentation that hangs for good after a stop request (as a video driver stuck in a lock
// of its own did) cannot keep the player alive: it ends within the watchdog's grace, with the
// picker's progress stored.
TEST(WatchStops, AShowStuckInItsPresenterEndsAfterAStopRequest) {
    SettingsDir settings;
    TempDir data;
    WritePack(data.Path() + "/data.dat",
              {SoundRecord(1, 640, 480), SoundRecord(2, 640, 480), SoundRecord(3, 640, 480)});
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto show = std::make_unique<Qplayer>();
        show->DataFolder = data.Path() + "/";
        auto output = std::make_unique<MemoryPresenter>(320, 240);
        MemoryPresenter& stuck = *output;
        stuck.BlockFromPaletteStep(30);
        show->Screen.Output = std::move(output);
        QuitSignalCatch();
        // All the time a busy disk needs to store: the bound has tests of its own.
        WatchStops(20000);
        std::thread stopper([&stuck] {
            while (!stuck.Blocked())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(getpid(), SIGTERM);
        });
        stopper.detach();
        QplayerOptions options;
        options.Delay = 1;
        RunPlayback(*show, options);
        _exit(3); // the presenter never returns
    }
    const int status = WaitChild(pid, 5000);
    if (status == -1) kill(pid, SIGKILL), WaitChild(pid, 5000);
    ASSERT_NE(status, -1) << "the stuck show outlived its stop request";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string marks = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "");
    EXPECT_EQ(marks.size(), 3u) << marks;
    EXPECT_NE(marks.find('X'), std::string::npos) << marks;
}

} // namespace

namespace {

// What the show loop did to its screen: palettes presented (BlankScreen's first, then one per
// frame) and when it read the screen's news (once a frame, after the frame's pause).
struct FrameLog {
    int32_t palettes = 0;
    std::vector<int64_t> polls;
};

// A screen that reports itself gone once the loop has presented `frames` frames.
class FrameCounter : public MemoryPresenter {
  public:
    FrameCounter(FrameLog& log, int32_t frames)
        : MemoryPresenter(320, 240), log(log), frames(frames) {}
    void SetPalette(const Qpalette& palette) override {
        ++log.palettes;
        MemoryPresenter::SetPalette(palette);
    }
    QoutputState Poll() override {
        if (log.palettes < 2) return MemoryPresenter::Poll(); // before the loop: the loading
        log.polls.push_back(MonotonicNs());
        return log.palettes > frames ? OutputGone : MemoryPresenter::Poll();
    }

  private:
    FrameLog& log;
    const int32_t frames;
};

// The Fast end of the speed slider: no more than one frame per refresh, and the show's timeline
// still moves a tick per millisecond: every frame after the first takes at least the 16 ticks
// of one refresh. Bounds that hold on a machine of any speed, since the pause keeps the frames
// apart.
TEST(ShowLoop, AtOneMillisecondAFramePerRefreshTakesEveryTickDue) {
    SettingsDir settings;
    TempDir data;
    WritePack(data.Path() + "/data.dat", {SoundRecord(1, 640, 480)});
    auto show = std::make_unique<Qplayer>();
    show->DataFolder = data.Path() + "/";
    constexpr int32_t Frames = 12;
    FrameLog log;
    show->Screen.Output = std::make_unique<FrameCounter>(log, Frames);
    QplayerOptions options;
    options.Delay = 1;
    ASSERT_EQ(RunPlayback(*show, options), ShowPlayed);
    ASSERT_EQ(log.polls.size(), size_t(Frames));
    for (size_t i = 1; i < log.polls.size(); ++i)
        EXPECT_GE(log.polls[i] - log.polls[i - 1], RefreshNs) << "frame " << i;
    // The first tick prepared the picture (its frame 0); each tick since moved it one frame on.
    const int64_t ticks = int64_t(show->Sequencer.Frame) + 1;
    EXPECT_GE(ticks, 1 + 16 * (Frames - 1)) << "the show slowed down";
    EXPECT_EQ(show->Sequencer.Started, 1);
}

} // namespace
