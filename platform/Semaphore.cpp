// Single-instance markers on abstract Unix sockets; see Semaphore.h.
#include "platform/Semaphore.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Room in sun_path after the leading NUL that marks an abstract address.
constexpr size_t MaxAddress = sizeof(sockaddr_un::sun_path) - 1;

uint64_t Fnv1a(const std::string& text, uint64_t seed) {
    uint64_t hash = seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

socklen_t MakeAddress(const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string address = SemMarkerAddress(name);
    std::memcpy(addr.sun_path + 1, address.data(), address.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
}

} // namespace

std::string SemMarkerAddress(const std::string& name) {
    std::string prefix = "vorlatic-effect/" + std::to_string(getuid()) + "/";
    // "n:" and "h:" keep a literal name from ever equalling the hashed form of another.
    std::string address = prefix + "n:" + name;
    if (address.size() <= MaxAddress) return address;
    char hex[40];
    std::snprintf(hex, sizeof hex, "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(name, 0xcbf29ce484222325ull)),
                  static_cast<unsigned long long>(Fnv1a(name, 0x84222325cbf29ce4ull)));
    return prefix + "h:" + hex;
}

int SemMarkerCreate(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (fd == 0) { // 0 means "no handle" to our callers
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        if (moved < 0) return -1;
        fd = moved;
    }
    sockaddr_un addr;
    socklen_t length = MakeAddress(name, addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SemMarkerExists(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un addr;
    socklen_t length = MakeAddress(name, addr);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), length);
    // A full backlog (EAGAIN) still means that somebody is listening.
    bool exists = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return exists;
}

void SemMarkerClose(int fd) {
    if (fd > 0) close(fd);
}
