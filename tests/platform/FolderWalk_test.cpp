#include "platform/FolderWalk.h"

#include "tests/support/PackFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

constexpr char SystemProblem[] = "in a system folder (/proc, /sys or /dev), not entered";

// Walks `folder`: each entry's problem by path. Stops after `most` entries, so that a walk that
// wanders into /proc (and through it into every process's folders) ends as a failure, not a hang.
std::map<std::string, std::string> Walk(const std::string& folder, size_t most = 100) {
    std::map<std::string, std::string> found;
    FolderWalk walk(folder);
    FolderEntry entry;
    while (found.size() < most && walk.Next(entry))
        found[entry.path] = entry.problem;
    return found;
}

} // namespace

// /proc leads to every process's current and root folders, /sys and /dev hold files that must
// not be read: a folder walk never enters them, by a link to them, to something in them, or
// through them out again (a process's cwd).
TEST(FolderWalk, SystemFoldersAreNotEnteredDirectlyOrThroughLinks) {
    TempDir folder;
    const std::string photo = WriteBytes(folder.File("photo.png"), PackBytes(10, 1));
    const char* links[][2] = {
        {"proc", "/proc"},
        {"self", "/proc/self"},
        {"cwd", "/proc/self/cwd"},
        {"sys", "/sys"},
        {"dev", "/dev"},
        {"fd", "/dev/fd"},
        {"mounts", "/proc/mounts"},
        {"kernel", "/sys/kernel"},
        {"up", "../../../../../proc"},
    };
    std::map<std::string, std::string> expected = {{photo, ""}};
    for (const auto& link : links) {
        std::filesystem::create_symlink(link[1], folder.File(link[0]));
        expected[folder.File(link[0])] = SystemProblem;
    }
    EXPECT_EQ(Walk(folder.Path()), expected);
    for (const char* top : {"/proc", "/sys", "/dev", "/proc/self"})
        EXPECT_EQ(Walk(top), (std::map<std::string, std::string>{{top, SystemProblem}})) << top;
}

// A sorted walk gives each folder's entries in the byte order of their names, whatever order the
// file system keeps, a folder's files after the folder's place among them; a plain walk gives
// the same entries.
TEST(FolderWalk, ASortedWalkGivesTheSameTreeInNameOrder) {
    TempDir folder;
    const std::string top = folder.File("top");
    for (const char* name : {"b/2.png", "b/1.png", "a.png", "C.png", "c/x/deep.png", "b.png"}) {
        const std::filesystem::path path = top + "/" + name;
        std::filesystem::create_directories(path.parent_path());
        WriteBytes(path.string(), PackBytes(4, 1));
    }
    std::vector<std::string> sorted, listed;
    FolderEntry entry;
    for (FolderWalk walk(top, FolderOrder::Sorted); walk.Next(entry);)
        sorted.push_back(entry.path.substr(top.size() + 1));
    for (FolderWalk walk(top); walk.Next(entry);)
        listed.push_back(entry.path.substr(top.size() + 1));
    EXPECT_EQ(sorted, (std::vector<std::string>{"C.png", "a.png", "b/1.png", "b/2.png", "b.png",
                                                "c/x/deep.png"}));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = sorted;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}
