// PackCacheFill: `vorlapack cache`, the show's picture cache filled ahead of time for folders.
//
// The show converts a photo folder in the background on its first start; this does the same
// work at once, on every processor, so that even the first start is instant. The files are
// collected as a build collects them (PackFolders), photos already in the cache are left as they
// are, the others are decoded in parallel (PackDecoder), converted with the folder's flow steps
// (PhotoConvert, at the frame of the screen the show will play on) and stored (PhotoCache) under
// the keys the show looks for. Progress, skipped files and the summary are written as `build`
// writes them.
//
//   int status = PackCacheFill({"/home/me/Pictures"}, PhotoCacheFolder(), {1920, 1080}, options,
//                              stderr);
#pragma once

#include "framework/photo/PhotoConvert.h"
#include "tools/PackBuild.h"

#include <cstdio>
#include <string>
#include <vector>

// Returns the exit status (0 success, 1 failure: no cache folder, or no picture could be read
// or stored). `options.quiet` and `options.jobs` apply; `cacheFolder` is PhotoCacheFolder() in
// vorlapack.
int PackCacheFill(const std::vector<std::string>& paths, const std::string& cacheFolder,
                  const PhotoFrame& frame, const PackBuildOptions& options, std::FILE* err);
