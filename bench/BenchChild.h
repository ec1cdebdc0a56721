// BenchChild: runs one measurement in a child process of its own, so that each gets a fresh
// heap and its own peak resident memory. The child fills a plain record of figures and sends it
// back through a pipe; the parent adds the child's peak resident memory (`peakKb`).
//
//   struct Figures { double first = 0; long peakKb = 0; };
//   Figures f = InChild<Figures>([&](Figures& out) { out.first = ...; });
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <type_traits>

template <typename Figures> Figures InChild(const std::function<void(Figures&)>& work) {
    static_assert(std::is_trivially_copyable_v<Figures>, "the record crosses a pipe as bytes");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        Figures result;
        work(result);
        if (write(pipeEnds[1], &result, sizeof result) != ssize_t(sizeof result)) _exit(1);
        _exit(0); // without waiting for a decode a photo folder may have left running
    }
    close(pipeEnds[1]);
    Figures result;
    if (read(pipeEnds[0], &result, sizeof result) != ssize_t(sizeof result))
        std::fprintf(stderr, "a measurement failed\n");
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.peakKb = usage.ru_maxrss;
    return result;
}
