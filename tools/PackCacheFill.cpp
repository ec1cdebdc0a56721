/*
 * Fills the photo cache ahead of time with pictures prepared as the show plays them from a folder.
 * A first pass looks up each file's key and drops those already cached; a second takes the rest
 * from the parallel decoder, applies the folder steps and stores the results. The lists `inputs`
 * and `keys` run side by side, and the decoder's index ties a picture to its key. A file that
 * fails is noted and skipped without ending the run.
 */
#include "tools/PackCacheFill.h"

#include "framework/photo/PhotoCache.h"
#include "tools/PackDecoder.h"
#include "tools/PackFolders.h"
#include "tools/PackMessages.h"
#include "tools/PackProgress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace {

// The folder's steps: the cache holds what the show plays from a folder.
const PhotoSteps FolderSteps = PhotoSteps::All();

// The key covers size and modification time, so an edited photo gets a new one. Time is counted in
// nanoseconds, 2 s and 5 ns making 2,000,000,005, which can tell apart two edits within one
// second.
uint64_t KeyOf(const struct stat& info, const std::string& path, const PhotoFrame& frame) {
    return PhotoCacheKey(path, int64_t(info.st_size),
                         int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, frame,
                         FolderSteps);
}

} // namespace

int PackCacheFill(const std::vector<std::string>& paths, const std::string& cacheFolder,
                  const PhotoFrame& frame, const PackBuildOptions& options, std::FILE* err) {
    // Checked before any folder is read, since nothing could be stored.
    if (cacheFolder.empty()) {
        PackSay(err, "no cache folder: neither XDG_CACHE_HOME nor a home folder is known");
        return 1;
    }
    std::string message;
    std::vector<PackInput> found;
    if (!PackCollect(paths, {}, found, message)) {
        PackSay(err, message);
        return 1;
    }
    PhotoCache cache(cacheFolder, PhotoCacheDefaultLimit);
    // Photos already cached are left alone; the rest are decoded, each with its key.
    std::vector<PackInput> inputs;
    std::vector<uint64_t> keys;
    int cached = 0;
    for (const PackInput& input : found) {
        struct stat info {};
        if (input.problem.empty() && stat(input.path.c_str(), &info) == 0) {
            PhotoPicture thumbnailOnly;
            const uint64_t key = KeyOf(info, input.path, frame);
            // Serves only as a test of presence; the loaded picture is dropped.
            if (cache.Load(key, thumbnailOnly, false)) {
                ++cached;
                continue;
            }
            keys.push_back(key);
        } else {
            // A placeholder that keeps both lists the same length. The file still goes to the
            // decoder, so its failure is reported with the others.
            keys.push_back(0);
        }
        inputs.push_back(input);
    }

    PackDecoder decoder(inputs, frame.width, frame.height,
                        options.jobs > 0 ? options.jobs : PackDefaultJobs());
    const bool terminal = isatty(fileno(err));
    PackProgress progress(err, terminal, options.quiet, terminal ? PackTerminalColumns(err) : 0,
                          int64_t(inputs.size()));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> skipped;
    int stored = 0;
    PackDecoded next;
    while (decoder.Next(next)) {
        const std::string& name = inputs[next.index].path;
        progress.Step(
            int64_t(next.index) + 1, name,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        PhotoPicture picture;
        if (next.ok) {
            PhotoFromDecoded(next.image, frame, FolderSteps, picture);
            next.image = DecodedImage{};
            // A failed store takes over `ok` and `reason`, so it is reported and skipped just like
            // a failed decode.
            next.ok = cache.Store(keys[next.index], picture, next.reason);
        }
        if (!next.ok) {
            progress.Note("skipped " + PackQuote(name) + ": " + next.reason);
            skipped.push_back(name);
            continue;
        }
        ++stored;
    }
    progress.End();
    // Photos found in the cache count as success: with 12 cached and none stored, the run still
    // returns 0.
    if (stored + cached == 0) {
        PackSay(err, found.empty() ? "no files found in the paths given"
                                   : "no picture could be read from the " +
                                         std::to_string(found.size()) + " files given");
        return 1;
    }
    if (!options.quiet)
        PackSay(err, "cached " + std::to_string(stored) + " pictures in " + PackQuote(cacheFolder) +
                         ", " + std::to_string(cached) + " were there already" +
                         PackSkippedText(skipped));
    return 0;
}
