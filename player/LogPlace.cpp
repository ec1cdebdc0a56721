// LogPlace: choosing the trace file's folder.
#include "player/LogPlace.h"

#include "framework/runtime/ErrorBox.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    const passwd* account = getpwuid(getuid());
    return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

// Makes every missing folder of `path` (absolute), private to the user as the base directory
// rules ask.
void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

// True when the file can be written: it is opened for appending, as each trace line is.
bool CanWrite(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

} // namespace

std::string LogStateFolder() {
    // The base directory rules ignore a relative $XDG_STATE_HOME.
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base =
        state != nullptr && state[0] == '/' ? std::string(state) : HomeFolder() + "/.local/state";
    return base + "/vorlatic-effect/";
}

std::string ChooseLogFile(const std::string& programFolder, const std::string& name) {
    if (CanWrite(programFolder + name)) return programFolder + name;
    const std::string folder = LogStateFolder();
    MakeFolders(folder);
    const std::string path = folder + name;
    if (CanWrite(path)) {
        std::fprintf(stderr, "%s: the trace goes to %s\n", AppTitle().c_str(), path.c_str());
        return path;
    }
    std::fprintf(stderr, "%s: no trace: neither %s nor %s can be written\n", AppTitle().c_str(),
                 programFolder.c_str(), folder.c_str());
    return "";
}
