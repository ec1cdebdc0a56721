/*
 * Resolves fixed relative paths against the running program's folder, and lets a non-empty
 * InstFolder setting replace the data folder.
 */
#include "framework/settings/InstallPaths.h"

#include "framework/settings/SharedSettings.h"
#include "framework/settings/TextHelpers.h"

#include <filesystem>

namespace {

// A path relative to the program's folder, without "." and ".." steps.
std::string BesideProgram(const char* relative) {
    // Works on the text alone, without following links: /usr/bin/../share/x becomes /usr/share/x.
    return std::filesystem::path(ProgramFolder() + relative).lexically_normal().string();
}

} // namespace

std::string InstalledDataFolder() {
    return AddSlash(BesideProgram(VORLA_DATA_FROM_BIN));
}

std::string InstalledHackPath() {
    return BesideProgram(VORLA_HACK_FROM_BIN);
}

std::string ReadDataFolder() {
    const std::string folder = ReadInstFolder();
    return folder.empty() ? InstalledDataFolder() : folder;
}
