// hold_reads: an LD_PRELOAD library that holds a program's reads of one file on purpose, for
// tests that must stop a program in the middle of reading it, whatever the machine's speed.
//
// A read(2) of the file named VORLA_HOLD_NAME (its last path component) from offset
// VORLA_HOLD_FROM on never returns: the thread that asked creates the file VORLA_HOLD_MARK, so
// that the test knows the read is held, and waits: until the file VORLA_HOLD_RELEASE exists
// when that is set, else for good. Reads before that offset, and of every other file, pass
// through.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Held(int fd, off_t offset) {
    const char* name = std::getenv("VORLA_HOLD_NAME");
    const char* from = std::getenv("VORLA_HOLD_FROM");
    if (name == nullptr || from == nullptr || offset < std::atoll(from)) return false;
    char target[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : target, name) == 0;
}

void HoldIfAsked(int fd, off_t offset) {
    if (!Held(fd, offset)) return;
    if (const char* mark = std::getenv("VORLA_HOLD_MARK"))
        close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    const char* release = std::getenv("VORLA_HOLD_RELEASE");
    if (release == nullptr)
        for (;;)
            pause();
    while (access(release, F_OK) != 0)
        usleep(10000);
}

template <class F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    const int saved = errno; // a pipe's failed lseek is no business of the caller's
    HoldIfAsked(fd, lseek(fd, 0, SEEK_CUR));
    errno = saved;
    return next(fd, buffer, count);
}
