/*
 * Handles the player's screen, input and waits, all on the shared Player state. OpenScreen creates
 * the output that the palette, row and cursor calls work on; without one they do nothing.
 * ShowInterrupted calls HandleInput at intervals, and EndShow sets the flag it returns, so a
 * request to stop reaches the caller as a return value.
 */
#include "player/MainShow.h"

#include "framework/pack/ShowPicture.h"
#include "platform/QuitSignal.h"
#include "platform/StopWatchdog.h"
#include "player/PlayerState.h"

#include <algorithm>
#include <ctime>

namespace {
constexpr int32_t HomeDelay = 17; // milliseconds, the Home key's speed
constexpr int32_t MinDelay = 1;   // milliseconds; the arrow keys stay within 1..1000
constexpr int32_t MaxDelay = 1000;
} // namespace

void PlayerSleep(int32_t ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into pause, so an ordinary signal resumes the wait,
    // while a quit signal ends it.
    while (nanosleep(&pause, &pause) != 0 && !QuitSignalled()) {
    }
}

bool ShowInterrupted() {
    static timespec last{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
    const int64_t sinceMs =
        int64_t(now.tv_sec - last.tv_sec) * 1000 + (now.tv_nsec - last.tv_nsec) / 1000000;
    if (QuitSignalled() || sinceMs >= ShowCheckMs) {
        last = now;
        HandleInput();
    }
    return Player.Quit;
}

bool InWindow() {
    return Player.Screen.Host != 0;
}

int32_t SpeedStep(int32_t value, int32_t percent) {
    // Whole-number division makes 10 percent of 5 come to 0; the floor of 1 lets a key still
    // change a small delay.
    return std::max(value * percent / 100, 1);
}

bool OpenScreen() {
    Qscreen& screen = Player.Screen;
    screen.Index.assign(size_t(ShowWidth) * size_t(ShowHeight), 0);
    if (!screen.Output) screen.Output = PresenterFor(screen.Host, true);
    if (screen.Output->Open(screen.Index.data(), ShowWidth, ShowHeight)) return true;
    // Fetched before the reset below, which drops the presenter that is asked for it.
    screen.Error = screen.Output->Error();
    screen.Output.reset();
    return false;
}

void CloseScreen() {
    Qscreen& screen = Player.Screen;
    if (!screen.Output) return;
    screen.Output->Close();
    screen.Output.reset();
}

void BlankScreen() {
    PutPalette(Qpalette{});
    std::fill(Player.Screen.Index.begin(), Player.Screen.Index.end(), 0);
    PresentRows(0, ShowHeight);
}

void PresentRows(int32_t top, int32_t rows) {
    if (Player.Screen.Output) Player.Screen.Output->Present(top, rows);
}

void PutPalette(const Qpalette& palette) {
    if (Player.Screen.Output) Player.Screen.Output->SetPalette(palette);
}

void ParkCursor(int32_t x, int32_t y) {
    Qscreen& screen = Player.Screen;
    if (InWindow() || !screen.Output) return;
    InputHideCursor();
    InputParkCursor(screen.Mouse, screen.Output->Scale(), x, y);
}

void EndShow() {
    Player.Quit = true;
    WatchdogArm();
}

void HandleInput() {
    if (QuitSignalled()) EndShow();
    // Polled before the window check, so an output that is gone ends the show in a window too.
    if (Player.Screen.Output && Player.Screen.Output->Poll() == OutputGone) EndShow();
    // Nobody types into a daemon's window: it only changes size or goes away.
    if (InWindow()) return;
    Qinput input{};
    if (!InputPoll(Player.Screen.Mouse, input)) return;
    if (input.KeyDown) {
        if (input.Key == KeyUp)
            Player.FrameDelay = std::clamp(Player.FrameDelay - SpeedStep(Player.FrameDelay, 10),
                                           MinDelay, MaxDelay);
        else if (input.Key == KeyDown)
            Player.FrameDelay = std::clamp(Player.FrameDelay + SpeedStep(Player.FrameDelay, 10),
                                           MinDelay, MaxDelay);
        else if (input.Key == KeyHome)
            Player.FrameDelay = HomeDelay;
        else
            EndShow();
    }
    // Tested apart from the keys, so a click or movement in the same poll as a speed key still
    // ends the show.
    if (input.ButtonDown || input.Moved) EndShow();
}
