// Version: the product's version, as the build's project version states it, for every
// program's --version.
//
//   if (options.Version) { std::fputs(VersionLine(AppTitle()).c_str(), stdout); return 0; }
#pragma once

#include <string>

// "1.0.0"
const char* ProductVersion();
// "<program> (Vorlatic Effect) <version>\n"
std::string VersionLine(const std::string& program);
// For the small tools: when the only argument is "--version", prints the version line under
// argv[0]'s base name and returns true.
bool AnswerVersion(int argc, char** argv);
