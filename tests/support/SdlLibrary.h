// Which SDL 1.2 library a process runs on. The player's screen tests run once on the classic
// library and once on sdl12-compat, which CTest picks for the second run with LD_LIBRARY_PATH;
// the players those tests start must run on the same library as the test itself, however they
// were started (through runuser, `env -i` or a screen-saver daemon).
//   EXPECT_EQ(MappedSdl(pid), MappedSdl(getpid()));
//   EXPECT_EQ(MappedFile(pid, "libGL.so"), "");
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

// The first file mapped into process `pid` whose name starts with `prefix` (say
// "libSDL-1.2.so"), links resolved as the kernel reports them; empty when there is none (or the
// process cannot be read).
inline std::string MappedFile(pid_t pid, const std::string& prefix) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path == std::string::npos) continue;
        const std::string file = line.substr(path);
        if (std::filesystem::path(file).filename().string().rfind(prefix, 0) == 0) return file;
    }
    return "";
}

// The libSDL-1.2 that process `pid` runs on.
inline std::string MappedSdl(pid_t pid) {
    return MappedFile(pid, "libSDL-1.2.so");
}
