#include "tools/PackGuard.h"

#include "framework/pack/PackFile.h"
#include "platform/FolderWalk.h"
#include "platform/TextFile.h"
#include "tools/PackMessages.h"
#include "tools/PackTool.h"

#include <fcntl.h>
#include <pthread.h>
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
struct sigaction previous[_NSIG];
bool installed[_NSIG];

// Signals whose default action ends the program and that a handler may catch. SIGPIPE is not
// among them: vorlapack ignores it, so that a closed output fails a message, not the build.
bool EndsTheProgram(int signal) {
    switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGPIPE:
        return false;
    default:
        // 32 and 33 belong to the C library's threads.
        return signal < 32 || (signal >= SIGRTMIN && signal <= SIGRTMAX);
    }
}

// Removes the temporary file, then lets the signal take its course: the default action, or
// the handler that was there before (a sanitizer's report of a crash).
void RemoveAndEnd(int signal) {
    if (armed) unlink(armedPath);
    armed = 0;
    sigaction(signal, &previous[signal], nullptr);
    raise(signal); // delivered when this handler returns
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
    if (!S_ISREG(info.st_mode)) {
        message = "cannot write " + PackQuote(output) + ": it is " + FileKindText(info.st_mode);
        return false;
    }
    const bool empty = info.st_size == 0;
    const bool sameKind =
        kind == PackOutputKind::Pack ? LooksLikePack(output) : PackIsSheet(output);
    if (empty || sameKind || force) return true;
    message = "will not replace " + PackQuote(output) + ": it exists and is not " +
              (kind == PackOutputKind::Pack ? "a picture pack" : "a contact sheet") +
              " (give --force to replace it)";
    return false;
}

bool PackOutputTarget(const std::string& output, std::string& target, std::string& message) {
    std::string why;
    if (TextFileTarget(output, target, why)) return true;
    message = "cannot write " + PackQuote(output) + ": " + why;
    return false;
}

PackLock::~PackLock() {
    TextFileUnlock(fd_);
}

bool PackLock::Take(const std::string& pack, std::string& message) {
    std::string target, why;
    if (!PackOutputTarget(pack, target, message)) return false;
    path_ = target + ".lock";
    fd_ = TextFileLock(path_, why);
    if (fd_ < 0) message = "cannot write " + PackQuote(pack) + ": " + why;
    return fd_ >= 0;
}

int PackTempCreate(const std::string& target, std::string& temp, std::string& message) {
    temp = target + ".XXXXXX";
    // No signal between the file's creation and its arming: it would be left behind.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) PackTempArm(temp);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        message = "cannot write " + PackQuote(target) + ": " + std::strerror(error);
        return -1;
    }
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
    // One removal at a time: a second signal waits until the first has taken its course.
    sigfillset(&action.sa_mask);
    for (int signal = 1; signal < _NSIG; ++signal) {
        installed[signal] = false;
        if (!EndsTheProgram(signal) || sigaction(signal, nullptr, &previous[signal]) != 0) continue;
        // A signal the caller ignores (a background job's SIGINT, nohup's SIGHUP) stays ignored.
        installed[signal] = previous[signal].sa_handler != SIG_IGN;
        if (installed[signal]) sigaction(signal, &action, nullptr);
    }
}

void PackTempDisarm() {
    if (!armed) return;
    armed = 0;
    for (int signal = 1; signal < _NSIG; ++signal)
        if (installed[signal]) sigaction(signal, &previous[signal], nullptr);
}
