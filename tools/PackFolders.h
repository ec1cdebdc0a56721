// PackFolders: the files a build reads, from the paths on its command line.
//
// A file is taken as it is. A folder is walked as the show walks a photo folder (FolderWalk),
// the entries of each folder in the byte order of their names, so the same tree always gives
// the same list whatever order the file system keeps; each folder is walked once even when
// symbolic links lead to it again, and /proc, /sys and /dev are never entered. Entries that
// cannot be pictures at all (FIFOs, sockets, devices, empty files, folders that cannot be read,
// broken links) stay in the list with the reason they are skipped, so the build reports them
// in their place.
//
//   std::vector<PackInput> inputs;
//   if (!PackCollect({"photos", "extra.jpg"}, {"out.dat"}, inputs, message)) fail(message);
#pragma once

#include <string>
#include <vector>

struct PackInput {
    std::string path;
    std::string problem; // why it is skipped; empty for a file to decode
};

// Appends the files under `paths` to `inputs`. The files in `exclude` (the pack being written
// and its lock file) are left out of folder walks. False, naming it, when a path given cannot
// be found at all.
bool PackCollect(const std::vector<std::string>& paths, const std::vector<std::string>& exclude,
                 std::vector<PackInput>& inputs, std::string& message);
