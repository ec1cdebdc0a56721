// BenchTiming: the best time of one call of a piece of work, measured over repeated batches
// that fill a time budget. Batches double while one is shorter than 10 ms, so short calls are
// timed over many repetitions and the clock's resolution does not matter.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Seconds each measurement may take; the benchmarks set it from their first argument.
inline double budgetSeconds = 0.5;

// Best time of one call in seconds; the first call only warms caches and buffers.
inline double TimeOf(const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    work();
    double best = 1e30;
    const auto start = Clock::now();
    int32_t batch = 1;
    while (std::chrono::duration<double>(Clock::now() - start).count() < budgetSeconds) {
        const auto t0 = Clock::now();
        for (int32_t i = 0; i < batch; ++i)
            work();
        const double each = std::chrono::duration<double>(Clock::now() - t0).count() / batch;
        if (each < best) best = each;
        if (each * batch < 0.01) batch *= 2;
    }
    return best;
}
