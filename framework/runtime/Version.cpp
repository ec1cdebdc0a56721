/*
 * Builds the version line from the VORLA_VERSION macro and prints it for tools that call
 * AnswerVersion.
 */
#include "framework/runtime/Version.h"

#include <cstdio>
#include <cstring>

const char* ProductVersion() {
    return VORLA_VERSION;
}

std::string VersionLine(const std::string& program) {
    return program + " (Vorlatic Effect) " + ProductVersion() + "\n";
}

bool AnswerVersion(int argc, char** argv) {
    // argc counts the program name, so 2 means exactly one argument.
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
    const char* slash = std::strrchr(argv[0], '/');
    std::fputs(VersionLine(slash != nullptr ? slash + 1 : argv[0]).c_str(), stdout);
    return true;
}
