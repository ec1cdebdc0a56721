// BenchTiming: the best time of one call of a piece of work, measured over repeated batches
// that fill a time budget. Batches double while one is shorter than 10 ms, so short calls are
// timed over many repetitions and the clock's resolution does not matter.
#pragma once

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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

// Processor time of this process so far, in seconds.
inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// User plus system time of another process (an X server) so far, in seconds.
inline double ProcessCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // Fields after the name: state is [0]; utime [11], stime [12].
    return fields.size() > 12
               ? double(std::stoll(fields[11]) + std::stoll(fields[12])) / sysconf(_SC_CLK_TCK)
               : 0;
}

// The steady clock, in seconds.
inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds to read the whole file at `path` in chunks of 1 MiB: the baseline of loading work.
inline double ReadBytesSeconds(const std::string& path) {
    const double start = WallSeconds();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    std::vector<char> chunk(1 << 20);
    while (std::fread(chunk.data(), 1, chunk.size(), file) == chunk.size()) {
    }
    std::fclose(file);
    return WallSeconds() - start;
}
