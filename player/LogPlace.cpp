// LogPlace: choosing the trace file's folder.
#include "player/LogPlace.h"

#include "framework/runtime/ErrorBox.h"
#include "platform/FilePaths.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// The folders where the operating system and its packages keep programs and their files: the
// trace is the user's file, and no package may find a stray file among its own, even where the
// user (root) could write there. /var and /srv hold users' and services' own data, build
// trees among them.
constexpr const char* SystemFolders[] = {"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                         "/lib64", "/libx32", "/opt",  "/etc", "/boot"};

} // namespace

bool IsSystemFolder(const std::string& folder) {
    std::error_code error;
    // Links resolved: /bin is a link to /usr/bin, and a link elsewhere may lead into /usr.
    const std::string path = std::filesystem::weakly_canonical(folder, error).string();
    if (error || path.empty() || path == "/") return true;
    for (const char* system : SystemFolders) {
        const std::string prefix = system;
        if (path == prefix || path.rfind(prefix + "/", 0) == 0) return true;
    }
    return false;
}

std::string LogStateFolder() {
    // The base directory rules ignore a relative $XDG_STATE_HOME.
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state != nullptr && state[0] == '/'
                                 ? std::string(state)
                                 : UserHomeFolder() + "/.local/state";
    return base + "/vorlatic-effect/";
}

std::string ChooseLogFile(const std::string& programFolder, const std::string& name) {
    const bool beside = !IsSystemFolder(programFolder);
    std::string path = programFolder + name;
    const std::string folder = LogStateFolder();
    if (!beside || !CanWrite(path)) {
        MakeFolders(folder);
        path = folder + name;
        if (!CanWrite(path)) {
            if (beside)
                std::fprintf(stderr, "%s: no trace: neither %s nor %s can be written\n",
                             ProgramTitle().c_str(), programFolder.c_str(), folder.c_str());
            else
                std::fprintf(stderr, "%s: no trace: %s cannot be written\n", ProgramTitle().c_str(),
                             folder.c_str());
            return "";
        }
    }
    std::fprintf(stderr, "%s: the trace goes to %s\n", ProgramTitle().c_str(), path.c_str());
    return path;
}
