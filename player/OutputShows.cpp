#include "player/OutputShows.h"

#include "platform/Process.h"
#include "platform/QuitSignal.h"
#include "platform/WaylandDisplay.h"
#include "player/ShowScreen.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>

namespace {

constexpr int32_t WatchMs = 10; // milliseconds between looks at the shows

// The outputs by name; empty when the compositor cannot be reached or names none of them.
std::vector<std::string> OutputNames() {
    WaylandDisplay display;
    std::string error;
    std::vector<std::string> names;
    if (!display.Open(error)) return names;
    for (const QwaylandOutput& output : display.Outputs()) {
        // An output without a name cannot be asked for.
        if (output.Name.empty()) return {};
        names.push_back(output.Name);
    }
    return names;
}

std::string ThisProgram() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

} // namespace

bool ShowOnEveryOutput(const std::vector<std::string>& args, int& status) {
    const std::vector<std::string> names = OutputNames();
    const std::string program = ThisProgram();
    if (names.size() < 2 || program.empty()) return false;
    std::vector<pid_t> shows;
    for (const std::string& name : names) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--output", name, "--companion"});
        pid_t pid = 0;
        if (ProcStartTied(argv, "", pid)) shows.push_back(pid);
    }
    if (shows.empty()) return false;
    status = 1;
    bool stopping = false;
    while (!shows.empty()) {
        // A show that played and ended (the user's input on its output, its output or the
        // compositor gone) ends the others; one that could not start leaves them be.
        bool played = false;
        for (size_t i = 0; i < shows.size();) {
            int wait = 0;
            if (waitpid(shows[i], &wait, WNOHANG) != shows[i]) {
                ++i;
                continue;
            }
            if (WIFEXITED(wait) && WEXITSTATUS(wait) == 0) played = true;
            shows.erase(shows.begin() + std::ptrdiff_t(i));
        }
        if (played) status = 0;
        if (!stopping && (played || QuitSignalled())) {
            for (pid_t pid : shows)
                kill(pid, SIGTERM);
            stopping = true;
        }
        if (!shows.empty()) PlayerSleep(WatchMs);
    }
    if (QuitSignalled()) status = 0;
    return true;
}
