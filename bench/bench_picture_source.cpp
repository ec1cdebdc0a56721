// Picture-source benchmark: how long choosing where the pictures come from takes before the show
// can start, for folders a user may name.
//
//   photos      10,000 photo files in 100 subfolders: the look stops at the first picture;
//   other files 100,000 files that are not pictures by name (".txt"): every name is seen once;
//   no picture  100,000 empty files named ".jpg" and no picture (a folder that falls through):
//               every name is seen, and every file's size looked up, once;
//   one deep    the same 100,000 empty ".jpg" files and one picture two folders down.
// Baseline, in the same run: listing the names of the 100,000 files once (readdir), the least a
// look that must see every name can do. Each line prints the best time of a warm run (names in
// the kernel's cache, as on a second start) and its ratio to the baseline. The show's first
// picture is due within 1 s of the start, so the choice should stay far below that.
//   build/bench/bench/bench_picture_source [seconds per measurement, default 0.5]
#include "bench/BenchTiming.h"
#include "framework/settings/PictureSource.h"
#include "tests/support/TempDir.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void MakeFiles(const std::string& folder, int32_t count, const std::string& extension,
               const std::string& bytes) {
    std::filesystem::create_directories(folder);
    for (int32_t i = 0; i < count; ++i)
        std::ofstream(folder + "/file" + std::to_string(i) + extension, std::ios::binary) << bytes;
}

int32_t ListNames(const std::string& folder) {
    int32_t names = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    while (readdir(dir) != nullptr)
        ++names;
    closedir(dir);
    return names;
}

double ChoiceSeconds(const std::string& folder, PictureOrigin expected) {
    PictureSourceInputs inputs;
    inputs.imagesOption = folder;
    inputs.installedPack = "/nowhere/data.dat";
    if (ChoosePictureSource(inputs).origin != expected) {
        std::fprintf(stderr, "bench_picture_source: wrong choice for %s\n", folder.c_str());
        std::exit(1);
    }
    return TimeOf([&] { ChoosePictureSource(inputs); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) budgetSeconds = std::atof(argv[1]);
    TempDir temp;
    for (int32_t i = 0; i < 100; ++i)
        MakeFiles(temp.File("photos/album" + std::to_string(i)), 100, ".jpg", "picture");
    MakeFiles(temp.File("other"), 100000, ".txt", "text");
    MakeFiles(temp.File("empty"), 100000, ".jpg", "");
    MakeFiles(temp.File("deep"), 100000, ".jpg", "");
    MakeFiles(temp.File("deep/a/b"), 1, ".png", "picture");

    const double listing = TimeOf([&] { ListNames(temp.File("empty")); });
    std::printf("%-12s %10s %8s\n", "folder", "ms", "ratio");
    std::printf("%-12s %10.3f %8.2f   (baseline: readdir of 100,000 names)\n", "listing",
                listing * 1e3, 1.0);
    const struct {
        const char* name;
        std::string folder;
        PictureOrigin expected;
    } cases[] = {
        {"photos", temp.File("photos"), PictureOrigin::Option},
        {"other files", temp.File("other"), PictureOrigin::InstalledPack},
        {"no picture", temp.File("empty"), PictureOrigin::InstalledPack},
        {"one deep", temp.File("deep"), PictureOrigin::Option},
    };
    for (const auto& c : cases) {
        const double seconds = ChoiceSeconds(c.folder, c.expected);
        std::printf("%-12s %10.3f %8.2f\n", c.name, seconds * 1e3, seconds / listing);
    }
    return 0;
}
