#include "player/RegisteredLaunch.h"

#include "framework/process/ProcessControl.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/TextHelpers.h"
#include "platform/Process.h"

void OpenWithRegistered(const std::string& extension, const std::string& verb,
                        const std::string& argument, bool wait) {
    const std::string fileClass = RegExtClass(extension);
    if (fileClass.empty()) return;
    // Split first, then put the argument in: it is never parsed again, so it stays one
    // element whatever blanks or quotes it holds.
    std::vector<std::string> argv = ProcSplitCommandLine(RegVerbCommand(fileClass, verb));
    if (argv.empty()) return;
    for (size_t i = 1; i < argv.size(); ++i)
        ReplaceAll(argv[i], "%1", argument);
    StartProgram(argv, "", wait);
}
