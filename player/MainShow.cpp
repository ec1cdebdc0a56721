#include "player/MainShow.h"

#include "framework/pack/ShowPicture.h"
#include "player/PlayerState.h"

#include "platform/QuitSignal.h"

#include <algorithm>
#include <ctime>

namespace {
constexpr int32_t HomeDelay = 17; // milliseconds, the Home key's speed
constexpr int32_t MinDelay = 1;   // milliseconds; the arrow keys stay within 1..1000
constexpr int32_t MaxDelay = 1000;
} // namespace

void PlayerSleep(int32_t ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && !QuitSignalled()) {
    }
}

bool ShowInterrupted() {
    static timespec last{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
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
    return std::max(value * percent / 100, 1);
}

bool OpenScreen() {
    return SD_Init(Player.Screen) &&
           SD_ScreenInit(Player.Screen, ShowWidth, ShowHeight, true, ShowBits);
}

void BlankScreen() {
    Qpalette black{};
    SD_PutPal(Player.Screen, black);
    SD_ScreenClear(Player.Screen);
}

void HandleInput() {
    if (QuitSignalled()) Player.Quit = true;
    if (InWindow()) {
        // Nobody types into a daemon's window: it only changes size or goes away.
        if (!SD_HostAlive(Player.Screen)) Player.Quit = true;
        return;
    }
    Qinput input{};
    if (!SD_GetEvent(Player.Screen, input)) return;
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
            Player.Quit = true;
    }
    if (input.ButtonDown || input.Moved) Player.Quit = true;
}
