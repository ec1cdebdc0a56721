// The manual pages as a user reads them (man -l): every option, switch and command that a
// program's own usage names is named in its page too, so a new option cannot be left out; and
// no placeholder is printed where the user expects a path.
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace {

// What `man -l` writes for the page's source (`command` is its redirection of the output and
// the errors), in ASCII so that "\-" reads as "-", on lines long enough not to break a word.
std::string Man(const std::string& page, const std::string& command, const std::string& scratch) {
    std::filesystem::remove(scratch);
    const int status =
        WaitChild(StartChild({"/bin/sh", "-c", "man --warnings -E ascii -l \"$1\" " + command, "sh",
                              std::string(VORLA_SOURCE_DIR) + "/" + page},
                             {{"MANWIDTH", "1000"}, {"LC_ALL", "C"}}, scratch),
                  60000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << page;
    return ReadFile(scratch);
}

// The spellings in a usage text that a page must name: "--name" and "-x", "/x" switches, and
// "vorlapack command".
std::set<std::string> Spellings(const std::string& usage) {
    std::set<std::string> found;
    const std::regex spelling(R"((^|[\s\[,(])(--?[a-z][a-z-]*|/[a-z]\b|vorlapack [a-z]+|log\b))");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), spelling);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

TEST(ManPages, NameEveryOptionOfTheUsageAndNoPlaceholder) {
    TempDir temp;
    const std::string build = VORLA_BUILD_DIR;
    const struct {
        const char* page;
        std::string program;
    } pages[] = {
        {"install/vorlatic-effect.6", build + "/player/VorlaMain"},
        {"install/VorlaRun.1", build + "/saver/VorlaRun"},
        {"install/vorlapack.1", build + "/tools/vorlapack"},
    };
    for (const auto& p : pages) {
        EXPECT_EQ(Man(p.page, "2>&1 >/dev/null", temp.File("warnings.txt")), "") << p.page;
        const std::string text = Man(p.page, "2>/dev/null", temp.File("page.txt"));
        for (const char* placeholder : {"<prefix>", "@VORLA", "TODO"})
            EXPECT_EQ(text.find(placeholder), std::string::npos) << p.page << ": " << placeholder;
        std::filesystem::remove(temp.File("usage.txt"));
        ASSERT_NE(WaitChild(StartChild({p.program, "--help"}, {}, temp.File("usage.txt")), 60000),
                  -1);
        const std::set<std::string> spellings = Spellings(ReadFile(temp.File("usage.txt")));
        EXPECT_GE(spellings.size(), 6u) << p.program << " --help gave too little to check";
        for (const std::string& spelling : spellings)
            EXPECT_NE(text.find(spelling), std::string::npos)
                << p.page << " does not name " << spelling << " of " << p.program << " --help";
    }
}

} // namespace
