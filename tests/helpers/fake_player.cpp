// A stand-in for the player in front-end tests. It appends what it sees to "player.log" in
// its working folder: "start <working folder> <argument count>" when it starts, "term" when
// SIGTERM or SIGINT reaches it (then it ends), and "end" when the file "release" appears in
// the working folder (checked for up to 30 seconds).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

volatile sig_atomic_t stopped = 0;

void OnStop(int) {
    stopped = 1;
}

void Log(const std::string& line) {
    if (FILE* log = std::fopen("player.log", "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

} // namespace

int main(int argc, char**) {
    char folder[4096] = {};
    if (getcwd(folder, sizeof folder - 1) == nullptr) return 2;
    signal(SIGTERM, OnStop);
    signal(SIGINT, OnStop);
    Log("start " + std::string(folder) + " " + std::to_string(argc));
    for (int i = 0; i < 1500 && !stopped; ++i) {
        if (access("release", F_OK) == 0) {
            Log("end");
            return 0;
        }
        usleep(20000);
    }
    Log(stopped ? "term" : "timeout");
    return 0;
}
