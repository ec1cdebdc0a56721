// Test helper: records how it was started, for the process tests. Writes to the file named by
// $VORLA_ARGV_OUT, NUL-separated: "cwd=<folder>", "blocked=<signals blocked>",
// "ignored=<signals ignored>", then "arg=<argument>" for each argument after argv[0].
// With $VORLA_ARGV_DELAY_MS set it first sleeps that long; with $VORLA_ARGV_WAIT_FOR set it
// first waits (up to a minute) until that file exists.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (const char* delay = getenv("VORLA_ARGV_DELAY_MS")) usleep(atoi(delay) * 1000);
    if (const char* release = getenv("VORLA_ARGV_WAIT_FOR")) {
        for (int i = 0; i < 6000 && access(release, F_OK) != 0; ++i)
            usleep(10000);
    }
    const char* out = getenv("VORLA_ARGV_OUT");
    if (out == nullptr) return 2;
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    int blocked = 0, ignored = 0;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&mask, sig) == 1) ++blocked;
        struct sigaction action;
        if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ++ignored;
    }
    char cwd[4096];
    std::string text = std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + '\0';
    text += "blocked=" + std::to_string(blocked) + '\0';
    text += "ignored=" + std::to_string(ignored) + '\0';
    for (int i = 1; i < argc; ++i)
        text += std::string("arg=") + argv[i] + '\0';
    std::string temp = std::string(out) + ".part";
    FILE* f = fopen(temp.c_str(), "wb");
    if (f == nullptr) return 2;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return rename(temp.c_str(), out) == 0 ? 0 : 2;
}
