// Processes, desktop hand-over and single-instance markers.
#include "framework/process/ProcessControl.h"

#include "platform/FilePaths.h"
#include "platform/Process.h"
#include "platform/Semaphore.h"
#include "platform/Text.h"

namespace {

// The folder part of a program path, empty without one: a bare name is searched in PATH.
std::string ProgramFolderOf(const std::string& program) {
    return program.find('/') == std::string::npos ? std::string() : FolderOf(program);
}

} // namespace

bool ShellOpen(const std::string& target, const std::string& parameters,
               const std::string& workFolder, bool) {
    if (target.empty()) return false;
    std::vector<std::string> argv;
    if (TrimBlanks(parameters).empty())
        argv = {"xdg-open", target};
    else
        argv = ProcSplitCommandLine(QuotePath(target) + " " + parameters);
    return ProcStartDetached(argv, workFolder);
}

std::string QuotePath(const std::string& text) {
    std::string path = TrimBlanks(text);
    bool enclosed = !path.empty() && path.front() == '"' && path.back() == '"';
    if (path.find(' ') != std::string::npos && !enclosed) return '"' + path + '"';
    return path;
}

bool RunAndWait(const std::string& program, const std::string& parameters,
                const std::string& workFolder, bool) {
    std::vector<std::string> argv =
        ProcSplitCommandLine(TrimBlanks(QuotePath(program) + " " + parameters));
    return StartProgram(argv, workFolder, true);
}

bool StartProgram(const std::vector<std::string>& argv, const std::string& workFolder, bool wait) {
    if (argv.empty()) return false;
    std::string folder = workFolder.empty() ? ProgramFolderOf(argv[0]) : workFolder;
    if (!wait) return ProcStartDetached(argv, folder);
    pid_t pid;
    if (!ProcStart(argv, folder, pid)) return false;
    ProcWait(pid);
    return true;
}

bool RunProgram(const std::string& program, const std::string& parameters,
                const std::string& workFolder, bool minimised, bool wait) {
    if (wait) return RunAndWait(program, parameters, workFolder, minimised);
    return ShellOpen(program, parameters, workFolder, minimised);
}

void OpenDocument(const std::string& target) {
    RunProgram(target, "", "", false, false);
}

SemHandle SemCreate(const std::string& name) {
    int fd = SemMarkerCreate(name);
    return fd < 0 ? 0 : fd;
}

bool SemExists(const std::string& name) {
    return SemMarkerExists(name);
}

void SemClose(SemHandle handle) {
    if (handle != 0) SemMarkerClose(static_cast<int>(handle));
}
