// BenchPhotos: a folder of many photos for the photo benchmarks, made from the MATE nature
// photos (scripts/install-deps.sh --bench) hard-linked under `count` names in 100 subfolders.
//
//   BenchPhotos set;
//   if (!MakeBenchPhotos(10000, "bench-photo", set)) return 1;   // set.work + "/photos"
#pragma once

#include <glob.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct BenchPhotos {
    std::string work;                 // a fresh folder under /tmp; the photos are in "photos/"
    std::vector<std::string> sources; // the MATE photos linked
    std::vector<std::string> photos;  // every name made
};

inline bool MakeBenchPhotos(int count, const std::string& prefix, BenchPhotos& set) {
    glob_t found{};
    if (glob("/usr/share/backgrounds/mate/nature/*.jpg", 0, nullptr, &found) != 0) {
        std::fprintf(stderr, "no MATE nature photos: run scripts/install-deps.sh --bench\n");
        return false;
    }
    set.sources.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
    globfree(&found);
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    set.work = mkdtemp(pattern.data());
    for (int i = 0; i < count; ++i) {
        const std::string folder = set.work + "/photos/" + std::to_string(i % 100);
        std::filesystem::create_directories(folder);
        set.photos.push_back(folder + "/photo-" + std::to_string(i) + ".jpg");
        std::filesystem::create_hard_link(set.sources[size_t(i) % set.sources.size()],
                                          set.photos.back());
    }
    return true;
}
