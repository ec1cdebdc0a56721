// ProcessControl: dealings with other processes, the desktop and single-instance markers.
//
// Programs are started through posix_spawn with an argument vector split from a command line
// (see ProcSplitCommandLine in platform/Process.h); no text ever passes through a shell.
// Documents and web addresses go to the desktop's default handler through xdg-open.
// A single-instance marker is held as long as its holder process lives, and the kernel
// drops it when the holder ends, also on a crash.
//
//   RunProgram(folder + "VorlaMain", "", folder, false, true); // start and wait
//   OpenDocument("https://example.org/");                       // no wait
//   SemHandle sem = SemExists(name) ? 0 : SemCreate(name);      // 0: already running
//   ...
//   SemClose(sem);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using SemHandle = intptr_t; // 0: none

// Starts the desktop's default action for `target` (a file or an address) through xdg-open,
// or, when parameters are given, starts `target` as a program with them. Never waits for
// the started program and leaves no zombie. True when it was started. `minimised` has no
// effect here: the desktop decides how its windows open.
bool ShellOpen(const std::string& target, const std::string& parameters,
               const std::string& workFolder, bool minimised);
// Trimmed of blanks and control characters; then enclosed in double quotes when it holds a
// blank and is not already enclosed.
std::string QuotePath(const std::string& text);
// Starts QuotePath(program) + " " + parameters (split into arguments, no shell) in
// `workFolder` (else the program's folder, if it has one) and waits until it has ended.
// False at once when it cannot be started.
bool RunAndWait(const std::string& program, const std::string& parameters,
                const std::string& workFolder, bool minimised);
// Starts argv[0] with the other elements as its arguments, each passed as it is, in `workFolder`
// (else the program's folder, if it has one); waits until it has ended when `wait`, else leaves
// no zombie. False when it cannot be started.
bool StartProgram(const std::vector<std::string>& argv, const std::string& workFolder, bool wait);
bool RunProgram(const std::string& program, const std::string& parameters,
                const std::string& workFolder, bool minimised, bool wait);
void OpenDocument(const std::string& target);

// Takes the marker `name` for this process: its handle, or 0 when another process holds it
// (or it cannot be made). Create-or-fail, so a 0 means "already running".
SemHandle SemCreate(const std::string& name);
// True when some process holds the marker `name`.
bool SemExists(const std::string& name);
void SemClose(SemHandle handle);
