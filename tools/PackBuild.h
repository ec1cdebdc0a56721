// PackBuild: `vorlapack build` and `vorlapack add`, packs from image files and folders.
//
// The paths are collected (PackFolders), decoded in parallel (PackDecoder), brought to what the
// player shows unless `keep` is set (ImgToShow), and written in list order through
// PackWriteAtomic, so a failure leaves the old pack as it was. A file that cannot be read is
// skipped with a line naming it; so is a picture that the flow steps asked for find
// near-identical to one written before (`steps.dedupe`); the command fails only when no picture at
// all could be read, or at the first unreadable file under `strict`.
//
//   PackBuildOptions options;
//   int status = PackBuild("out.dat", {"photos"}, options, stderr);
#pragma once

#include "framework/photo/PhotoSteps.h"

#include <cstdio>
#include <string>
#include <vector>

struct PackBuildOptions {
    bool add = false;    // append to the existing pack instead of replacing it
    bool keep = false;   // store each picture at its own size, 24-bit
    bool strict = false; // fail at the first file that cannot be read
    bool quiet = false;  // no progress and no summary
    bool force = false;  // replace an existing file that is not a pack
    int jobs = 0;        // decoding threads; 0: one per processor
    PhotoSteps steps;    // flow steps on the show pictures (not with `keep`); none by default
};

// Runs the command; returns the exit status (0 success, 1 failure). Progress, skipped files,
// the summary and errors go to `err`.
int PackBuild(const std::string& pack, const std::vector<std::string>& paths,
              const PackBuildOptions& options, std::FILE* err);
