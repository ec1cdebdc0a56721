// fsync_hold: an LD_PRELOAD library that stands for a disk that takes as long to sync as the
// test wants. While the file named by $VORLA_FSYNC_GATE exists, every fsync and fdatasync of the
// program waits; the first one to wait creates "<gate>.held", so that the test knows the hold
// really happened. Without the variable, or once the gate is removed, they go straight to the C
// library.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void HoldWhileGated() {
    const char* gate = std::getenv("VORLA_FSYNC_GATE");
    if (gate == nullptr || access(gate, F_OK) != 0) return;
    const std::string held = std::string(gate) + ".held";
    const int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    while (access(gate, F_OK) == 0)
        usleep(10000);
}

template <class Call> Call Next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    HoldWhileGated();
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    HoldWhileGated();
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}
