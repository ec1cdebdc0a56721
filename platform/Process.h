// Process: starting programs without a shell.
//
// A command line is split into an argument vector by the rules Windows programs use for
// their own command lines, so that the command strings kept in the registry keep their
// meaning: blanks separate arguments, double quotes group them, "\"" is a literal quote.
// The vector goes straight to posix_spawn; no text ever reaches /bin/sh. Children start with
// default signal dispositions and an empty signal mask, whatever the caller has set.
//
//   std::vector<std::string> argv = ProcSplitCommandLine("\"/opt/my app/run\" -x \"a b\"");
//   pid_t pid;
//   if (ProcStart(argv, "/tmp", pid)) ProcWait(pid);
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// argv[0] is taken up to the first blank outside double quotes, quotes removed, backslashes
// literal; the other arguments follow the backslash-and-quote rules (2n backslashes before
// a quote give n and the quote groups; 2n+1 give n and a literal quote; "" inside a quoted
// part is a literal quote).
std::vector<std::string> ProcSplitCommandLine(const std::string& commandLine);
// One argument written so that ProcSplitCommandLine gives it back unchanged; in double quotes
// when it needs them, or always when `always` is set.
std::string ProcQuoteArg(const std::string& arg, bool always = false);

// Starts argv[0] (searched in PATH when it holds no "/") with `argv`, in `workFolder` when it
// is not empty. False when it could not be started (missing program, bad folder...).
bool ProcStart(const std::vector<std::string>& argv, const std::string& workFolder, pid_t& pid);
// Like ProcStart, for a program that must not outlive this process: it receives SIGTERM when
// the calling thread ends, however it ends (SIGKILL too), also when that happens while it is
// still being started. argv[0] is a path; it is not searched for in PATH. When it could not be
// started, errno says why.
bool ProcStartTied(const std::vector<std::string>& argv, const std::string& workFolder, pid_t& pid);
// Replaces this process by argv[0] (a path, not searched for in PATH) with `argv`, keeping the
// process id, so that signals meant for this process reach the program. Returns only when
// that failed: the errno.
int ProcExec(const std::vector<std::string>& argv);
// Waits for the child to end, whatever the time; its wait status, or -1 on failure.
int ProcWait(pid_t pid);
// Starts the program in a session of its own and returns at once, leaving no child of ours
// behind to reap (an intermediate process starts it and ends; the program is then adopted by
// init). False when it could not be started.
bool ProcStartDetached(const std::vector<std::string>& argv, const std::string& workFolder);
