// TextFile: non-blocking reads of regular files only, and replacement through a new temporary
// file that is never opened through a link.
#include "platform/TextFile.h"

#include "platform/FilePaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// How long an end of the program waits for a creation of a temporary file under way (a file
// system that answers slowly) before it goes on without its clean-up, in milliseconds.
constexpr int AbandonWaitMs = 50;

// Chains of links longer than this are taken for loops, as the kernel does.
constexpr int MaxLinkHops = 40;

std::string Reason(int error) {
    return std::strerror(error);
}

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a special file";
}

std::string NotRegular(const std::string& path, mode_t mode) {
    return TextFileQuote(path) + " is " + KindOf(mode) + ", not a regular file";
}

// A file that could not be created: a refusal of the folder says which folder.
std::string CannotCreate(const std::string& path, int error) {
    if (error == EACCES || error == EPERM || error == EROFS)
        return "cannot write in the folder " + TextFileQuote(FolderOf(path)) + ": " + Reason(error);
    return "cannot create " + TextFileQuote(path) + ": " + Reason(error);
}

// The temporary files of the replacements under way in this process, for a program that ends
// in the middle of one (TextFileAbandonWrites). Never destroyed: the stop watchdog may end the
// program while the exit handlers run.
struct WritesUnderWay {
    std::mutex guard;
    std::vector<std::string> temps;
    bool abandoned = false;
};

WritesUnderWay& Writes() {
    static WritesUnderWay* const writes = new WritesUnderWay;
    return *writes;
}

// Creates `temp` and notes it as under way; -1 with `why` when it cannot be, or when the
// program is ending. A leftover of a dead writer (the caller holds the lock that all writers of
// the file take) is removed first.
int CreateTemp(const std::string& temp, mode_t mode, std::string& why) {
    WritesUnderWay& writes = Writes();
    // The creation and its note are one step for TextFileAbandonWrites: a file created after
    // its clean-up would be left behind.
    std::lock_guard<std::mutex> hold(writes.guard);
    if (writes.abandoned) {
        why = "cannot write " + TextFileQuote(temp) + ": the program is ending";
        return -1;
    }
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        why = CannotCreate(temp, errno);
    else
        writes.temps.push_back(temp);
    return fd;
}

// Called once `temp` has been renamed or removed.
void ForgetTemp(const std::string& temp) {
    WritesUnderWay& writes = Writes();
    std::lock_guard<std::mutex> hold(writes.guard);
    const auto found = std::find(writes.temps.begin(), writes.temps.end(), temp);
    if (found != writes.temps.end()) writes.temps.erase(found);
}

} // namespace

void TextFileAbandonWrites() {
    WritesUnderWay& writes = Writes();
    // Tried again and again rather than waited on with a time-out: sanitizers follow a plain
    // try-lock, while they miss the clock-based lock of a timed mutex.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(AbandonWaitMs);
    while (!writes.guard.try_lock()) {
        if (std::chrono::steady_clock::now() > giveUp) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> hold(writes.guard, std::adopt_lock);
    writes.abandoned = true;
    // A temporary file renamed meanwhile is gone from here: the unlink finds nothing.
    for (const std::string& temp : writes.temps)
        unlink(temp.c_str());
    writes.temps.clear();
}

bool TextFileWriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO; // no progress and no reason: never loop on it
            return false;
        }
        done += size_t(n);
    }
    return true;
}

std::string TextFileQuote(const std::string& path) {
    return "\"" + path + "\"";
}

TextRead TextFileRead(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    struct stat st;
    // Looked at before opening: opening a FIFO or a device could block or act on it.
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return TextRead::Missing;
        why = "cannot read " + TextFileQuote(path) + ": " + Reason(errno);
        return TextRead::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        why = NotRegular(path, st.st_mode);
        return TextRead::Refused;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return TextRead::Missing;
        why = "cannot read " + TextFileQuote(path) + ": " + Reason(errno);
        return TextRead::Refused;
    }
    // Whatever was swapped in since the look above must be a regular file as well.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = NotRegular(path, st.st_mode);
        close(fd);
        return TextRead::Refused;
    }
    text.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = "cannot read " + TextFileQuote(path) + ": " + Reason(errno);
            close(fd);
            text.clear();
            return TextRead::Refused;
        }
    }
    close(fd);
    return TextRead::Done;
}

int TextFileLock(const std::string& lockPath, std::string& why, int32_t waitMs) {
    struct stat st;
    if (lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = NotRegular(lockPath, st.st_mode);
        return -1;
    }
    // O_NOFOLLOW: a link planted here must not make us create or lock a file elsewhere;
    // O_NONBLOCK: a FIFO swapped in meanwhile must not hang us.
    const int fd =
        open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = errno == ELOOP ? NotRegular(lockPath, S_IFLNK) : CannotCreate(lockPath, errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = NotRegular(lockPath, st.st_mode);
        close(fd);
        return -1;
    }
    const bool bounded = waitMs >= 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (flock(fd, bounded ? LOCK_EX | LOCK_NB : LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        why = "cannot lock " + TextFileQuote(lockPath) + ": " +
              (errno == EWOULDBLOCK ? "another writer holds it" : Reason(errno));
        close(fd);
        return -1;
    }
    return fd;
}

void TextFileUnlock(int lockFd) {
    if (lockFd < 0) return;
    flock(lockFd, LOCK_UN);
    close(lockFd);
}

bool TextFileTarget(const std::string& path, std::string& target, std::string& why) {
    std::string current = path;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                why = "cannot look at " + TextFileQuote(current) + ": " + Reason(errno);
                return false;
            }
            target = current; // a link to a file still to be made: make it there
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        std::string link(size_t(st.st_size) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || size_t(n) >= link.size()) {
            why = "cannot read the link " + TextFileQuote(current) + ": " +
                  Reason(n < 0 ? errno : EAGAIN);
            return false;
        }
        link.resize(size_t(n));
        current = link[0] == '/' ? link : FolderOf(current) + "/" + link;
    }
    why = TextFileQuote(path) + " is a chain of more than " + std::to_string(MaxLinkHops) +
          " symbolic links";
    return false;
}

bool TextFileReplace(const std::string& target, const std::string& text, std::string& why) {
    mode_t mode = 0666; // before the umask
    bool existed = false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            why = NotRegular(target, st.st_mode);
            return false;
        }
        // A file made read-only is an administrator's word: keep it.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            why = "cannot write " + TextFileQuote(target) + ": " + Reason(errno);
            return false;
        }
        mode = st.st_mode & 0777;
        existed = true;
    } else if (errno != ENOENT) {
        why = "cannot look at " + TextFileQuote(target) + ": " + Reason(errno);
        return false;
    }
    const std::string temp = target + ".tmp";
    const int fd = CreateTemp(temp, mode, why);
    if (fd < 0) return false;
    bool ok = (!existed || fchmod(fd, mode) == 0) &&
              TextFileWriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        why = "cannot write " + TextFileQuote(temp) + ": " + Reason(error);
        unlink(temp.c_str());
        ForgetTemp(temp);
        return false;
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        why = "cannot replace " + TextFileQuote(target) + ": " + Reason(errno);
        unlink(temp.c_str());
        ForgetTemp(temp);
        return false;
    }
    ForgetTemp(temp);
    TextFileSyncFolder(target);
    return true;
}

void TextFileSyncFolder(const std::string& path) {
    const int folderFd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
}
