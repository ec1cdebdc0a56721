// setenv_watch: an LD_PRELOAD library that notes each change of the environment that a program
// makes while it runs more than one thread: glibc's setenv, unsetenv and putenv are not safe
// beside another thread's getenv. Each such change appends the call and the variable's name, one
// line each, to the file named by $VORLA_SETENV_LOG (read once, before the program's first
// change); without the variable, nothing is noted. The file is created, empty, as the library
// is loaded, so that a test knows it was. Every call then goes on to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The "Threads:" line of /proc/self/status; 0 when it cannot be read.
int ThreadsRunning() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[4096];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* line = std::strstr(text, "\nThreads:");
    return line != nullptr ? std::atoi(line + std::strlen("\nThreads:")) : 0;
}

// The log's path, copied before the program's first change: a change may move the
// environment's strings. Empty without the variable.
const std::string& LogPath() {
    static const std::string log = [] {
        const char* given = std::getenv("VORLA_SETENV_LOG");
        return std::string(given != nullptr ? given : "");
    }();
    return log;
}

void Append(const std::string& line) {
    if (LogPath().empty()) return;
    const int fd = open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

void NoteIfThreaded(const char* call, const char* name) {
    if (ThreadsRunning() > 1)
        Append(std::string(call) + " " + (name != nullptr ? name : "") + "\n");
}

__attribute__((constructor)) void Loaded() {
    Append("");
}

template <class Call> Call Next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
    NoteIfThreaded("setenv", name);
    static const auto next = Next<int (*)(const char*, const char*, int)>("setenv");
    return next(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
    NoteIfThreaded("unsetenv", name);
    static const auto next = Next<int (*)(const char*)>("unsetenv");
    return next(name);
}

extern "C" int putenv(char* string) {
    NoteIfThreaded("putenv", string);
    static const auto next = Next<int (*)(char*)>("putenv");
    return next(string);
}

extern "C" int clearenv() {
    NoteIfThreaded("clearenv", nullptr);
    static const auto next = Next<int (*)()>("clearenv");
    return next();
}
