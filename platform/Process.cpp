// Program starts through posix_spawn; see Process.h.
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A relative program path names a file relative to our folder, not to the child's.
std::string ProgramPath(const std::string& program) {
    if (program.empty() || program[0] == '/' || program.find('/') == std::string::npos)
        return program;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return program;
    return std::string(cwd) + "/" + program;
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    bool ok = false;

    SpawnSetup(const std::string& workFolder, short extraFlags) {
        if (posix_spawn_file_actions_init(&actions) != 0) return;
        if (posix_spawnattr_init(&attr) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        ok = posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
             posix_spawnattr_setsigmask(&attr, &none) == 0 &&
             posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF |
                                                                POSIX_SPAWN_SETSIGMASK |
                                                                extraFlags)) == 0 &&
             (workFolder.empty() ||
              posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str()) == 0);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Pointers into `args`, ending in nullptr, as exec wants them.
std::vector<char*> ArgPointers(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Only async-signal-safe work here: the detached start calls it in a forked child.
int Spawn(SpawnSetup& setup, const std::vector<char*>& argv, bool searchPath, pid_t& pid) {
    if (searchPath)
        return posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
    return posix_spawn(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
}

bool SearchesPath(const std::string& program) {
    return program.find('/') == std::string::npos;
}

std::vector<std::string> WithProgramPath(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    args[0] = ProgramPath(args[0]);
    return args;
}

// The forked child of ProcStartTied, up to its exec; only async-signal-safe calls. On failure
// it reports errno through `report` and ends.
[[noreturn]] void ExecTied(const std::vector<char*>& argv, const std::string& workFolder,
                           pid_t parent, int report) {
    int error = 0;
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        error = errno;
    } else if (getppid() != parent) {
        // The parent died before prctl took effect: nobody is left to stop the program.
        _exit(127);
    } else if (!workFolder.empty() && chdir(workFolder.c_str()) != 0) {
        error = errno;
    } else {
        // What posix_spawn gets from POSIX_SPAWN_SETSIGDEF and POSIX_SPAWN_SETSIGMASK:
        // default dispositions first, so that nothing pending runs a handler of ours.
        struct sigaction initial {};
        initial.sa_handler = SIG_DFL;
        sigemptyset(&initial.sa_mask);
        for (int signal = 1; signal < NSIG; ++signal)
            sigaction(signal, &initial, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        error = errno;
    }
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

} // namespace

std::vector<std::string> ProcSplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    size_t i = 0, n = commandLine.size();
    while (i < n && IsBlank(commandLine[i]))
        ++i;
    if (i == n) return args;

    std::string program;
    bool quoted = false;
    for (; i < n && (quoted || !IsBlank(commandLine[i])); ++i) {
        if (commandLine[i] == '"')
            quoted = !quoted;
        else
            program += commandLine[i];
    }
    args.push_back(program);

    for (;;) {
        while (i < n && IsBlank(commandLine[i]))
            ++i;
        if (i == n) break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !IsBlank(commandLine[i]))) {
            size_t slashes = 0;
            while (i < n && commandLine[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && commandLine[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, '\\');
                if (i < n && (quoted || !IsBlank(commandLine[i]))) arg += commandLine[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

std::string ProcQuoteArg(const std::string& arg, bool always) {
    if (!always && !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled; the quote itself is escaped.
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + '"';
}

bool ProcStart(const std::vector<std::string>& argv, const std::string& workFolder, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<std::string> args = WithProgramPath(argv);
    SpawnSetup setup(workFolder, 0);
    return setup.ok && Spawn(setup, ArgPointers(args), SearchesPath(args[0]), pid) == 0;
}

bool ProcStartTied(const std::vector<std::string>& argv, const std::string& workFolder,
                   pid_t& pid) {
    if (argv.empty() || argv[0].find('/') == std::string::npos) {
        errno = EINVAL;
        return false;
    }
    const std::vector<std::string> args = WithProgramPath(argv);
    const std::vector<char*> pointers = ArgPointers(args);
    // The child writes errno here when it cannot exec; a successful exec closes the pipe.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        ExecTied(pointers, workFolder, parent, report[1]);
    }
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return false;
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got != 0) {
        ProcWait(child);
        errno = error;
        return false;
    }
    pid = child;
    return true;
}

int ProcExec(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return ENOENT;
    execv(argv[0].c_str(), ArgPointers(argv).data());
    return errno;
}

int ProcWait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

bool ProcStartDetached(const std::vector<std::string>& argv, const std::string& workFolder) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<std::string> args = WithProgramPath(argv);
    SpawnSetup setup(workFolder, POSIX_SPAWN_SETSID);
    if (!setup.ok) return false;
    // Everything the intermediate needs is prepared here: after fork() it only spawns
    // and leaves, so no lock of another thread can be left held in it.
    std::vector<char*> pointers = ArgPointers(args);
    bool search = SearchesPath(args[0]);
    pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        pid_t pid;
        _exit(Spawn(setup, pointers, search, pid) == 0 ? 0 : 127);
    }
    int status = ProcWait(middle);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
