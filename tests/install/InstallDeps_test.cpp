// scripts/install-deps.sh by group: a package build (scripts/make-deb.sh) installs what the
// programs are built from and the packaging tools, none of the developer's test tools; the
// developer's set holds both the build and the tests.
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

// Runs the script with the group switches followed by --list and returns its output as a set, one
// package a line. A failed run is a non-fatal EXPECT, so the caller still gets whatever was
// printed.
std::set<std::string> Listed(const std::vector<std::string>& groups, const std::string& scratch) {
    // Output left by an earlier run must not be read as this one's.
    std::filesystem::remove(scratch);
    std::vector<std::string> argv{std::string(VORLA_SOURCE_DIR) + "/scripts/install-deps.sh"};
    argv.insert(argv.end(), groups.begin(), groups.end());
    argv.push_back("--list");
    // -1 is no wait status, so it is ruled out before the macros decode it.
    const int status = WaitChild(StartChild(argv, {}, scratch), 60000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(scratch);
    std::istringstream lines(ReadFile(scratch));
    std::set<std::string> packages;
    // Whole lines are the keys: a trailing space or a version after the name would make count()
    // return 0.
    for (std::string line; std::getline(lines, line);)
        packages.insert(line);
    return packages;
}

TEST(InstallDeps, APackageBuildGetsTheBuildDependenciesOnly) {
    TempDir temp;
    const std::set<std::string> deb = Listed({"--deb"}, temp.File("deb.txt"));
    // No group switch at all selects the developer's set.
    const std::set<std::string> all = Listed({}, temp.File("all.txt"));
    for (const char* build : {"build-essential", "cmake", "libsdl1.2-dev", "libgtk-3-dev",
                              "libvips-dev", "libxext-dev", "git"}) {
        EXPECT_TRUE(deb.count(build)) << build << " missing for the package build";
        EXPECT_TRUE(all.count(build)) << build << " missing for the developer";
    }
    for (const char* packaging : {"dpkg-dev", "lintian"})
        EXPECT_TRUE(deb.count(packaging)) << packaging;
    // The second check also catches a misspelled name, which would pass the first unnoticed.
    for (const char* test : {"googletest", "libgtest-dev", "clang-format", "xvfb", "xdotool",
                             "xscreensaver", "imagemagick", "libsdl2-2.0-0"}) {
        EXPECT_FALSE(deb.count(test)) << test << " is not needed to build the package";
        EXPECT_TRUE(all.count(test)) << test << " missing for the developer";
    }
    EXPECT_TRUE(Listed({"--deb", "--bench"}, temp.File("both.txt")).count("libbenchmark-dev"));
}

} // namespace
