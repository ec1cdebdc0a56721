// The machine facts the trace reports.
#include "platform/SystemInfo.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(SystemInfo, OsReleaseNamesTheDistribution) {
    struct Case {
        const char* file;
        const char* name;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"NAME=Fedora\n", "Fedora"}, // no PRETTY_NAME: the plain name, unquoted values allowed
        {"PRETTY_NAME=\"A \\\"quoted\\\" name\"\n", "A \"quoted\" name"},
        {"ID=debian\n", ""},
        {"", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The temporary stream empties the file the previous case left and closes at the end of
        // this statement, so the read below sees this case's text alone.
        std::ofstream(dir.File("os-release")) << c.file;
        EXPECT_EQ(SysOsReleaseName(dir.File("os-release")), c.name) << c.file;
    }
    // A file that does not exist gives the same empty string as one that names no distribution.
    EXPECT_EQ(SysOsReleaseName(dir.File("missing")), "");
}
