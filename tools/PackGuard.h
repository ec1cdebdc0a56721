// PackGuard: keeps vorlapack from destroying the user's files.
//
// Before a command writes, PackCheckOutput makes sure the output is none of its inputs (a photo
// named first by mistake, or `vorlapack build *.png`) and that an existing output is of the
// kind the command writes, unless forced. While a temporary file is being written,
// PackTempArm makes every signal that would end the program (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT,
// SIGXFSZ from `ulimit -f`, a crash's SIGSEGV or SIGABRT, ...) remove it first.
//
// A file written through a symbolic link is written at the link's target (PackOutputTarget),
// and the link stays a link. Runs that write the same pack take turns (PackLock).
//
//   if (!PackCheckOutput(out, inputs, PackOutputKind::Pack, force, message)) fail(message);
//   PackLock lock;
//   if (!lock.Take(out, message)) fail(message);
//   int fd = PackTempCreate(target, temp, message); ...write, rename...; PackTempDisarm();
#pragma once

#include <string>
#include <vector>

enum class PackOutputKind { Pack, Sheet };

// False, with the reason, when `output` is the same file as one of `inputs`, is not a regular
// file (a folder, a device, a FIFO: even forced), or exists and is not a file of `kind` (an
// empty file counts as any kind) and `force` is false.
bool PackCheckOutput(const std::string& output, const std::vector<std::string>& inputs,
                     PackOutputKind kind, bool force, std::string& message);

// True when `a` and `b` name the same existing file.
bool PackSameFile(const std::string& a, const std::string& b);

// The file that writing `output` replaces: `output` itself, or the end of its chain of symbolic
// links (which need not exist yet).
bool PackOutputTarget(const std::string& output, std::string& target, std::string& message);

// Holds the lock of one pack from Take until destroyed, so that a second run writing the same
// pack (two `add`s at once) waits for the first instead of replacing its work. The lock is
// "<target>.lock" beside the pack's target: never renamed or removed, so every writer locks the
// same file however often the pack itself is replaced.
class PackLock {
  public:
    PackLock() = default;
    ~PackLock();
    PackLock(const PackLock&) = delete;
    PackLock& operator=(const PackLock&) = delete;
    // Waits for the lock; false with the reason when it cannot be taken.
    bool Take(const std::string& pack, std::string& message);
    // The lock file's path, once taken.
    const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

// Creates `target`.XXXXXX beside it (never an existing file or link) with the permissions a new
// file gets under the umask, and arms it; the descriptor, or -1 with the reason in `message`.
int PackTempCreate(const std::string& target, std::string& temp, std::string& message);

// Until PackTempDisarm, any signal that can be caught and would end the program removes `temp`
// and then takes its course (the default action, or the handler that was there before). Signals
// the program ignores stay ignored. One file at a time.
void PackTempArm(const std::string& temp);
void PackTempDisarm();
