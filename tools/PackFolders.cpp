/*
 * Turns command line paths into one flat input list, in the order the paths were given. Files and
 * folders are compared by device and inode, so another spelling or a link to an excluded file is
 * still recognised.
 */
#include "tools/PackFolders.h"

#include "platform/FolderWalk.h"
#include "tools/PackMessages.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The files under `folder` in name order, those in `exclude` left out.
void WalkFolder(const std::string& folder, const std::set<FileId>& exclude,
                std::vector<PackInput>& inputs) {
    FolderWalk walk(folder, FolderOrder::Sorted);
    FolderEntry entry;
    while (walk.Next(entry))
        if (!exclude.count({entry.device, entry.inode}))
            inputs.push_back({entry.path, entry.problem});
}

} // namespace

bool PackCollect(const std::vector<std::string>& paths, const std::vector<std::string>& exclude,
                 std::vector<PackInput>& inputs, std::string& message) {
    // `walked` holds only folders named in `paths`; a plain file named twice is listed twice.
    std::set<FileId> excluded, walked;
    for (const std::string& file : exclude) {
        struct stat info {};
        // An excluded file that does not exist yet has no identity to match, so it is passed over
        // without an error.
        if (stat(file.c_str(), &info) == 0) excluded.insert({info.st_dev, info.st_ino});
    }
    for (const std::string& path : paths) {
        struct stat info {};
        // Inputs appended for earlier paths stay in the list on failure.
        if (stat(path.c_str(), &info) != 0) {
            message = "cannot read " + PackQuote(path) + ": " + std::strerror(errno);
            return false;
        }
        if (excluded.count({info.st_dev, info.st_ino})) continue;
        if (S_ISDIR(info.st_mode)) {
            // A folder named twice is walked once.
            if (walked.insert({info.st_dev, info.st_ino}).second)
                WalkFolder(path, excluded, inputs);
        } else {
            inputs.push_back({path, S_ISREG(info.st_mode)
                                        ? ""
                                        : FileKindText(info.st_mode) + ", not an image file"});
        }
    }
    return true;
}
