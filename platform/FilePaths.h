// FilePaths: the one place where paths are taken apart and put together, on std::filesystem.
//
// Paths are byte strings with "/" as the separator; nothing here treats ":" or "\" specially.
// A folder handed on for appending a name ends in "/" (AddSlash, ProgramFolder); a folder
// handed to the system is written without one (FolderOf, TrimDirSlash).
//
//   const std::string log = ProgramFolder() + "ErrorLog.txt"; // beside the running program
//   const std::string name = FileNameOf(log);                 // "ErrorLog.txt"
#pragma once

#include <string>

// The user's home folder: $HOME, else the account's home folder from the password database
// (services and cron jobs may run without $HOME); empty when neither is known.
std::string UserHomeFolder();
// Full path of the running program file (from /proc/self/exe); empty when unknown.
std::string ProgramPath();
// Folder of the running program file, ending in "/"; empty when unknown.
std::string ProgramFolder();
// `folder` with a "/" appended, unless it is empty or already ends in one.
std::string AddSlash(const std::string& folder);
// The path without its trailing "/"s, unless it is the root "/" itself.
std::string TrimDirSlash(const std::string& path);
// The folder holding `path`, without a trailing "/": "." for a bare name, "/" for an entry of
// the root.
std::string FolderOf(const std::string& path);
// The last component of `path`: the whole of it without a "/", empty when it ends in "/".
std::string FileNameOf(const std::string& path);
// True when `path` names an existing directory (also through a link); a trailing "/" does not
// matter. The empty path and a file give false.
bool DirExists(const std::string& path);
