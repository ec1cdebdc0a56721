// The second run of the screen tests is on the sdl12-compat that LD_LIBRARY_PATH names: a run
// that silently fell back to the system's classic library would test nothing new.
#include "player/SDL.h"
#include "tests/support/SdlLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

// The libSDL-1.2.so.0 in a folder of LD_LIBRARY_PATH, links resolved; empty when there is none.
std::string SdlFromLibraryPath() {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    std::stringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::error_code error;
        const auto file = std::filesystem::canonical(folder + "/libSDL-1.2.so.0", error);
        if (!error) return file.string();
    }
    return "";
}

TEST(SdlLibrary, TheRunIsOnTheLibraryItsPathNames) {
    const std::string mapped = MappedSdl(getpid());
    ASSERT_NE(mapped, "") << "no libSDL-1.2 mapped";
    const std::string named = SdlFromLibraryPath();
    const SDL_version* version = SDL_Linked_Version();
    const int number = SDL_VERSIONNUM(version->major, version->minor, version->patch);
    // sdl12-compat numbers its releases 1.2.50 and up; the classic library ended at 1.2.15.
    if (named.empty()) GTEST_SKIP() << "on the system's own SDL 1.2: " << mapped;
    EXPECT_EQ(mapped, named);
    EXPECT_GE(number, SDL_VERSIONNUM(1, 2, 50)) << mapped << " is not sdl12-compat";
}

} // namespace
