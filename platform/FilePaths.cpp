/*
 * Splits and joins paths as plain text, and asks the system only for the home folder, the running
 * program and whether a directory exists.
 */
#include "platform/FilePaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string UserHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    const passwd* account = getpwuid(getuid());
    return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

std::string ProgramPath() {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    // An unknown path has to stay empty: FolderOf would turn it into "." and the caller would get
    // "./", the current folder.
    return path.empty() ? path : AddSlash(FolderOf(path));
}

std::string AddSlash(const std::string& folder) {
    // Appending an empty name adds a separator only where one is missing.
    return (fs::path(folder) / "").string();
}

std::string TrimDirSlash(const std::string& path) {
    const size_t last = path.find_last_not_of('/');
    // Here the path holds nothing but slashes, or nothing at all: "///" becomes "/".
    if (last == std::string::npos) return path.empty() ? path : "/";
    return path.substr(0, last + 1);
}

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

std::string FileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

bool DirExists(const std::string& path) {
    std::error_code error;
    // With the error code a failed lookup gives false instead of throwing.
    return !path.empty() && fs::is_directory(path, error);
}
