#include "tools/PackGuard.h"

#include "framework/pack/ImagePipe.h"
#include "tools/PackMessages.h"
#include "tools/PackTool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

// The first bytes of `path`, read without blocking; empty when it cannot be read.
std::string Head(const std::string& path, size_t count) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes(count, '\0');
    const ssize_t got = read(fd, bytes.data(), count);
    close(fd);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

int32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return static_cast<int32_t>(value);
}

// A pack has no signature; a sound first record header is as near as it gets.
bool LooksLikePack(const std::string& path) {
    const std::string head = Head(path, PipeHeaderSize);
    if (head.size() < size_t(PipeHeaderSize)) return false;
    const QpipeHeader header{Le32(head, 0),  Le32(head, 4),  Le32(head, 8),
                             Le32(head, 12), Le32(head, 16), Le32(head, 20)};
    return PipeCheckHeader(header) == PipeFault::None;
}

// The armed temporary file, as a fixed buffer the signal handler can read.
char armedPath[PATH_MAX + 1];
volatile sig_atomic_t armed = 0;
constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t SignalCount = sizeof CaughtSignals / sizeof CaughtSignals[0];
struct sigaction previous[SignalCount];
bool installed[SignalCount];

void RemoveAndEnd(int signal) {
    if (armed) unlink(armedPath);
    armed = 0;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

} // namespace

bool PackSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool PackCheckOutput(const std::string& output, const std::vector<std::string>& inputs,
                     PackOutputKind kind, bool force, std::string& message) {
    struct stat info {};
    if (stat(output.c_str(), &info) != 0) return true; // a new file
    for (const std::string& input : inputs)
        if (PackSameFile(output, input)) {
            message = "will not write " + PackQuote(output) + ": it is also an input";
            return false;
        }
    if (S_ISDIR(info.st_mode)) {
        message = "cannot write " + PackQuote(output) + ": it is a folder";
        return false;
    }
    const bool empty = S_ISREG(info.st_mode) && info.st_size == 0;
    const bool sameKind =
        S_ISREG(info.st_mode) &&
        (kind == PackOutputKind::Pack ? LooksLikePack(output) : PackIsSheet(output));
    if (empty || sameKind || force) return true;
    message = "will not replace " + PackQuote(output) + ": it exists and is not " +
              (kind == PackOutputKind::Pack ? "a picture pack" : "a contact sheet") +
              " (give --force to replace it)";
    return false;
}

int PackTempCreate(const std::string& target, std::string& temp, std::string& message) {
    temp = target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        message = "cannot write " + PackQuote(target) + ": " + std::strerror(errno);
        return -1;
    }
    PackTempArm(temp);
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

void PackTempArm(const std::string& temp) {
    PackTempDisarm();
    if (temp.size() >= sizeof armedPath) return;
    std::memcpy(armedPath, temp.c_str(), temp.size() + 1);
    armed = 1;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < SignalCount; ++i) {
        // A signal the caller ignores (a background job's SIGINT, nohup's SIGHUP) stays ignored.
        sigaction(CaughtSignals[i], nullptr, &previous[i]);
        installed[i] = previous[i].sa_handler != SIG_IGN;
        if (installed[i]) sigaction(CaughtSignals[i], &action, nullptr);
    }
}

void PackTempDisarm() {
    if (!armed) return;
    armed = 0;
    for (size_t i = 0; i < SignalCount; ++i)
        if (installed[i]) sigaction(CaughtSignals[i], &previous[i], nullptr);
}
