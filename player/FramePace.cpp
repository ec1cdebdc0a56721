/*
 * Turns monotonic time into ticks per frame and into the sleep that ends the frame. PaceTicks
 * stores the mode and the frame's start, and PaceSleep reads both, so PaceTicks must run first.
 */
#include "player/FramePace.h"

#include "platform/QuitSignal.h"
#include "player/ShowScreen.h"

#include <cerrno>
#include <ctime>

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool PacedByRefresh(int32_t delayMs) {
    return int64_t(delayMs) * 1000000 < RefreshNs;
}

int32_t PaceTicks(QframePace& pace, int64_t nowNs, int32_t delayMs) {
    const bool paced = PacedByRefresh(delayMs);
    const bool first = paced && !pace.Paced;
    pace.Paced = paced;
    pace.FrameNs = nowNs;
    if (!paced) return 1;
    const int64_t tickNs = int64_t(delayMs) * 1000000;
    if (first) {
        pace.NextTick = nowNs + tickNs;
        return 1;
    }
    // At a 5 ms delay, a frame 12 ms past NextTick takes 12 / 5 + 1 = 3 ticks; NextTick then moves
    // 15 ms, to 3 ms ahead.
    int64_t due = nowNs >= pace.NextTick ? (nowNs - pace.NextTick) / tickNs + 1 : 0;
    const int64_t most = CatchUpNs / tickNs;
    if (due > most) {
        // What is missed beyond that is dropped: the show goes on from now.
        due = most;
        pace.NextTick = nowNs + tickNs;
    } else {
        pace.NextTick += due * tickNs;
    }
    // A frame never stands still: one woken a little early still moves the show on.
    if (due == 0) {
        due = 1;
        // The early tick is charged here, so no later frame takes it again.
        pace.NextTick += tickNs;
    }
    return int32_t(due);
}

void PaceSleep(const QframePace& pace, int32_t delayMs) {
    if (!pace.Paced) {
        PlayerSleep(delayMs);
        return;
    }
    // Counted from the frame's start, so its work uses up part of the period.
    const int64_t until = pace.FrameNs + RefreshNs;
    const timespec at{time_t(until / 1000000000), long(until % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR &&
           !QuitSignalled()) {
    }
}
