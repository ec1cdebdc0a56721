// vorlaassoc: registers the program of a desktop file as the "open" command of a file
// extension in HKEY_CLASSES_ROOT, where the player looks up its web browser.
//
//   vorlaassoc <extension> <class> <desktop file>
//   vorlaassoc .html htmlfile /usr/share/applications/firefox-esr.desktop
//
// Writes "\<extension>" = <class> and "\<class>\shell\open\command" = the command line made
// from the desktop file's Exec line, prints that command line, and exits with 0; with 1 when
// the desktop file is unusable or the settings could not be written.
#include "framework/runtime/Version.h"
#include "framework/settings/RegistryAccess.h"
#include "platform/DesktopEntry.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (AnswerVersion(argc, argv)) return 0;
    if (argc != 4) {
        std::fprintf(stderr, "usage: vorlaassoc <extension> <class> <desktop file>\n");
        return 2;
    }
    const std::string extension = argv[1], fileClass = argv[2], desktopFile = argv[3];
    std::ifstream in(desktopFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string exec, command;
    if (!in || !DesktopReadExec(text.str(), exec) || !DesktopExecToCommand(exec, command)) {
        std::fprintf(stderr, "vorlaassoc: no usable Exec line in %s\n", desktopFile.c_str());
        return 1;
    }
    const std::string extKey = RegExtKey(extension), classKey = RegClassKey(fileClass);
    if (extKey.empty() || classKey.empty()) {
        std::fprintf(stderr, "vorlaassoc: empty extension or class\n");
        return 2;
    }
    RegPutStr(HKEY_CLASSES_ROOT, extKey, "", fileClass);
    RegPutStr(HKEY_CLASSES_ROOT, RegVerbKey(classKey, "open") + "\\command", "", command);
    // The registry layer drops failed writes silently; read back to tell the user.
    if (RegExtClass(extension) != fileClass || RegVerbCommand(fileClass, "open") != command) {
        std::fprintf(stderr, "vorlaassoc: could not write %s\n",
                     RegRootFile(HKEY_CLASSES_ROOT).c_str());
        return 1;
    }
    std::printf("%s\n", command.c_str());
    return 0;
}
