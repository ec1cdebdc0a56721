// FramePace: how often the show loop presents a frame, and how many steps of the show each
// frame takes.
//
// A step (a tick) is one sequencer step and one palette step: the show's timeline and its
// colour drift are counted in ticks of FrameDelay milliseconds. No screen shows more frames
// than its refresh rate, so a delay shorter than one refresh (the Fast end of a daemon's speed
// slider, --delay 1) would only burn a core: there the loop presents once per refresh period
// and takes every tick that fell due since the last frame, so the show keeps its speed and its
// seconds. A delay of one refresh or more keeps the plain loop: one tick, one frame, then a
// sleep of the delay after the frame's work.
//
//   QframePace pace{};
//   each frame: const int32_t ticks = PaceTicks(pace, MonotonicNs(), show.FrameDelay);
//               ...ticks sequencer and palette steps, one present...
//               PaceSleep(pace, show.FrameDelay);
#pragma once

#include <cstdint>

// No presenter learns the output's refresh rate; 60 Hz is the rate of nearly every screen, and
// presenting at it is at most once per refresh on every screen of 60 Hz or more.
constexpr int32_t RefreshHz = 60;
constexpr int64_t RefreshNs = 1000000000 / RefreshHz;
// One refresh in whole milliseconds, rounded up.
constexpr int32_t RefreshMs = int32_t((RefreshNs + 999999) / 1000000);
// After a stall (a slow disk, a stopped process) the show takes at most this much of its time
// at once, rather than racing through what it missed.
constexpr int64_t CatchUpNs = 100000000;

struct QframePace {
    bool Paced;       // the last frame was paced by the refresh (its delay below one refresh)
    int64_t FrameNs;  // when the last frame began (CLOCK_MONOTONIC)
    int64_t NextTick; // when the next tick falls due
};

// The monotonic clock in nanoseconds.
int64_t MonotonicNs();
// True when a frame delay of `delayMs` is shorter than one refresh.
bool PacedByRefresh(int32_t delayMs);
// The ticks the frame beginning at `nowNs` takes at a delay of `delayMs`: 1 for a delay of one
// refresh or more; else every tick due by `nowNs` (at least 1, at most CatchUpNs' worth), the
// first frame of a paced run taking one.
int32_t PaceTicks(QframePace& pace, int64_t nowNs, int32_t delayMs);
// The pause after the frame's work: `delayMs` for an unpaced frame; for a paced one until one
// refresh period after the frame began. Shorter when a quit signal arrives.
void PaceSleep(const QframePace& pace, int32_t delayMs);
