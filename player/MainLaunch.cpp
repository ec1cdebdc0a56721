/*
 * Starts the program registered for a file extension and verb. The extension gives a class, and
 * the class and verb give a command line. SplitCommand cuts the program off it, and ArgumentVector
 * turns the rest into separate elements for StartProgram. A missing class or command ends the
 * launch silently.
 */
#include "player/MainLaunch.h"

#include "framework/process/WinUtils.h"
#include "framework/settings/MiscProcs.h"
#include "framework/settings/RegWrap.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace {

// The registered arguments as separate elements, each with "%1" replaced by `argument`.
// Splitting comes first, so the argument is never parsed again: it stays one element,
// whatever blanks or quotes it holds.
std::vector<std::string> ArgumentVector(const std::string& program, const std::string& arguments,
                                        const std::string& argument) {
    // The "x" holds the program's place during the split, so blanks in the real path are never
    // parsed; the loop below starts at 1 and leaves that path as it is.
    std::vector<std::string> argv = ProcSplitCommandLine("x " + arguments);
    argv[0] = program;
    for (size_t i = 1; i < argv.size(); ++i)
        ReplaceAll(argv[i], "%1", argument);
    return argv;
}

} // namespace

void SplitCommand(const std::string& command, std::string& program, std::string& arguments) {
    program.clear();
    arguments.clear();
    if (command.empty()) return;
    // A quoted program may hold blanks: "/opt/my viewer/run" "%1" gives /opt/my viewer/run, and
    // "%1" with its quotes kept. Without a closing quote the whole rest is the program.
    if (command[0] == '"') {
        size_t close = command.find('"', 1);
        if (close == std::string::npos) {
            program = command.substr(1);
        } else {
            program = command.substr(1, close - 1);
            arguments = command.substr(close + 1);
        }
    } else {
        size_t blank = command.find(' ');
        if (blank == std::string::npos) {
            program = command;
        } else {
            program = command.substr(0, blank);
            arguments = command.substr(blank + 1);
        }
    }
    arguments = TrimBlanks(arguments);
}

void OpenWithRegistered(const std::string& extension, const std::string& verb,
                        const std::string& argument, bool wait) {
    std::string fileClass = RegExtClass(extension);
    if (fileClass.empty()) return;
    std::string command = RegVerbCommand(fileClass, verb);
    if (command.empty()) return;
    std::string program, arguments;
    SplitCommand(command, program, arguments);
    StartProgram(ArgumentVector(program, arguments, argument), "", wait);
}
