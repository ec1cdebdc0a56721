/*
 * Runs the string helpers AddSlash, TrimDirSlash, FolderOf and FileNameOf over one table of paths,
 * then checks the functions that ask the system: where the running program lives and whether a
 * folder exists. The string cases touch no files, so their paths need not exist. The folder checks
 * build a small tree in a temporary folder.
 */
#include "platform/FilePaths.h"

#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(FilePaths, TakingPathsApart) {
    struct Case {
        const char* path;
        const char* addSlash;
        const char* trimmed;
        const char* folder;
        const char* name;
    };
    // FolderOf and FileNameOf split at the last slash: "/opt/vorla/" gives "/opt/vorla" and an
    // empty name, while "/opt/vorla" gives "/opt" and "vorla".
    const Case cases[] = {
        {"", "", "", ".", ""},
        {"/", "/", "/", "/", ""},
        {"///", "///", "/", "///", ""}, // the root, however written, holds itself
        {"/opt/vorla", "/opt/vorla/", "/opt/vorla", "/opt", "vorla"},
        {"/opt/vorla/", "/opt/vorla/", "/opt/vorla", "/opt/vorla", ""},
        {"/opt/vorla//", "/opt/vorla//", "/opt/vorla", "/opt/vorla", ""},
        {"/VorlaMain", "/VorlaMain/", "/VorlaMain", "/", "VorlaMain"},
        {"ErrorLog.txt", "ErrorLog.txt/", "ErrorLog.txt", ".", "ErrorLog.txt"},
        {"c:", "c:/", "c:", ".", "c:"}, // ":" is an ordinary character here
        {"a\\b", "a\\b/", "a\\b", ".", "a\\b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddSlash(c.path), c.addSlash) << c.path;
        EXPECT_EQ(TrimDirSlash(c.path), c.trimmed) << c.path;
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    }
}

TEST(FilePaths, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Holds only while the test executable is itself named test_platform.
    EXPECT_EQ(ProgramPath(), folder + "test_platform");
    EXPECT_TRUE(DirExists(folder));
}

TEST(FilePaths, DirExists) {
    TempDir dir;
    std::ofstream(dir.File("plain")) << "x";
    // The link points back at the folder that holds it, so DirExists must follow links to pass.
    std::filesystem::create_directory_symlink(dir.Path(), dir.File("link"));
    EXPECT_TRUE(DirExists(dir.Path()));
    EXPECT_TRUE(DirExists(dir.Path() + "/"));
    EXPECT_TRUE(DirExists(dir.File("link")));
    EXPECT_FALSE(DirExists(""));
    EXPECT_FALSE(DirExists(dir.File("plain")));
    EXPECT_FALSE(DirExists(dir.File("missing")));
}

} // namespace
