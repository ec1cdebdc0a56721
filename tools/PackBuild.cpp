/*
 * Builds a new pack, or extends an existing one, from image files. PackBuild has Prepare check the
 * output and take the lock, collects the inputs, and then lets PackWriteAtomic pull pictures from
 * a callback that draws on the parallel decoder. The callback passes over files it has to skip,
 * returns true with a picture filled in, and returns false at the end of the list. An exception
 * from it abandons the write, with the reason left in the `message` they share.
 */
#include "tools/PackBuild.h"

#include "framework/pack/PackFile.h"
#include "framework/pack/ShowPicture.h"
#include "framework/photo/PhotoSteps.h"

#include "tools/PackDecoder.h"
#include "tools/PackGuard.h"
#include "tools/PackMessages.h"
#include "tools/PackProgress.h"
#include "tools/PackRead.h"
#include "tools/PackTool.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// True when a 24-bit record of the picture is one the player would read.
bool FitsARecord(const DecodedImage& image) {
    // Widened before multiplying, because the product can pass 32 bits: 30000 x 30000 pixels need
    // 2,700,000,000 bytes.
    return int64_t(image.width) * image.height * 3 <= PipeMaxRecordBytes;
}

// The decoded pixels as a cleared 24-bit picture.
void ToPicture(const DecodedImage& image, Qimage& picture) {
    // The single copy relies on rows without padding on both sides: a picture 5 pixels wide has
    // rows of 15 bytes, not 16.
    ImgAlloc(picture, image.width, image.height, 24);
    std::memcpy(picture.data, image.pixels.get(), size_t(image.width) * size_t(image.height) * 3);
}

std::string Summary(const std::string& pack, bool add, int before, int written,
                    const std::vector<std::string>& skipped) {
    // `before` matters only for an add: 10 records before and 3 written give "added 3 pictures"
    // and "13 in all".
    const std::string text =
        add ? "added " + std::to_string(written) + " pictures to " + PackQuote(pack) + ", " +
                  std::to_string(before + written) + " in all"
            : "wrote " + PackQuote(pack) + ": " + std::to_string(written) + " pictures";
    return text + PackSkippedText(skipped);
}

// Runs the flow steps on a show picture. False when it is near-identical to a picture written
// before, whose name `same` receives; `written` holds their thumbnails and names.
bool FlowSteps(Qimage& picture, const PhotoSteps& steps, const std::string& name,
               std::vector<std::pair<PhotoThumbnail, std::string>>& written, std::string& same) {
    // Expects one byte per pixel, so it must run after ImgToShow. The copy back takes its length
    // from `grey`, so the steps must not grow the buffer.
    std::vector<uint8_t> grey(picture.data, picture.data + picture.size);
    PhotoRunSteps(steps, grey, picture.width, picture.height);
    std::memcpy(picture.data, grey.data(), grey.size());
    if (!steps.dedupe) return true;
    const PhotoThumbnail thumbnail = PhotoThumbnailOf(grey, picture.width, picture.height);
    // Only pictures that were kept are listed, so the earliest of a group stays and later ones are
    // measured against it, not against a skipped one. The list starts empty in each run, so an add
    // does not compare with pictures already in the pack. Every new picture may be checked against
    // the whole list: 1000 distinct ones take 499,500 comparisons.
    for (const auto& [other, otherName] : written)
        if (PhotoNearDuplicate(thumbnail, other)) {
            same = otherName;
            return false;
        }
    written.push_back({thumbnail, name});
    return true;
}

// Checks the output and takes its lock; for `add`, also counts the pack's records, under the
// lock (another run may have added to it while this one waited).
bool Prepare(const std::string& pack, const std::vector<std::string>& paths,
             const PackBuildOptions& options, PackLock& lock, int& before, std::string& message) {
    // The && chains stop at the first failure, which leaves its text in `message`. A build leaves
    // `before` as the caller set it. An add passes false in place of options.force, so that option
    // has no effect there.
    if (!options.add)
        return PackCheckOutput(pack, paths, PackOutputKind::Pack, options.force, message) &&
               lock.Take(pack, message);
    // A first scan before the lock, so that a missing or damaged pack, or a photo named by
    // mistake, gets no lock file beside it.
    return PackScan(pack, nullptr, before, message) &&
           PackCheckOutput(pack, paths, PackOutputKind::Pack, false, message) &&
           lock.Take(pack, message) && PackScan(pack, nullptr, before, message);
}

} // namespace

bool PackLoadImage(const std::string& path, Qimage& picture, std::string& message) {
    DecodedImage image;
    std::string reason;
    // The two zeros ask for no fitting, as `keep` does in PackBuild, so the picture has the file's
    // own size. On failure `picture` is left untouched.
    if (!ImageDecode(path, 0, 0, image, reason)) {
        message = "cannot read image " + PackQuote(path) + ": " + reason;
        return false;
    }
    ToPicture(image, picture);
    return true;
}

int PackBuild(const std::string& pack, const std::vector<std::string>& paths,
              const PackBuildOptions& options, std::FILE* err) {
    std::string message;
    int before = 0;
    // Lives at function scope so that it outlasts the write and the summary.
    PackLock lock;
    std::vector<PackInput> inputs;
    // Prepare has to come first, since PackCollect is also given the path of the lock.
    if (!Prepare(pack, paths, options, lock, before, message) ||
        !PackCollect(paths, {pack, lock.Path()}, inputs, message)) {
        PackSay(err, (options.add ? "cannot add to " + PackQuote(pack) + ": " : "") + message);
        return 1;
    }

    const int jobs = options.jobs > 0 ? options.jobs : PackDefaultJobs();
    const int32_t fitWidth = options.keep ? 0 : ShowWidth,
                  fitHeight = options.keep ? 0 : ShowHeight;
    PackDecoder decoder(inputs, fitWidth, fitHeight, jobs);
    const bool terminal = isatty(fileno(err));
    PackProgress progress(err, terminal, options.quiet, terminal ? PackTerminalColumns(err) : 0,
                          int64_t(inputs.size()));
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> skipped;
    std::vector<std::pair<PhotoThumbnail, std::string>> thumbnails;
    int written = 0;
    // One call of the callback stands for one record. The last argument names the old pack for an
    // add and is empty for a build.
    const bool ok = PackWriteAtomic(
        pack,
        [&](int, Qimage& picture) {
            PackDecoded next;
            while (decoder.Next(next)) {
                const std::string& name = inputs[next.index].path;
                progress.Step(
                    int64_t(next.index) + 1, name,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
                // Only `keep` needs this check, as other pictures are brought to the show's size.
                // Marking the file as failed sends it down the same path as an unreadable one,
                // including the stop under `strict`.
                if (next.ok && options.keep && !FitsARecord(next.image)) {
                    next.ok = false;
                    next.reason = "too large to keep at its own size (the player reads pictures "
                                  "of up to 320 MiB); build without --keep";
                }
                if (!next.ok) {
                    if (options.strict) {
                        message = "cannot read " + PackQuote(name) + ": " + next.reason;
                        throw std::runtime_error(message);
                    }
                    progress.Note("skipped " + PackQuote(name) + ": " + next.reason);
                    skipped.push_back(name);
                    continue;
                }
                try {
                    ToPicture(next.image, picture);
                    // Frees the decoded pixels before the conversion, so a large photo is not held
                    // twice while ImgToShow works.
                    next.image = DecodedImage{};
                    if (!options.keep) ImgToShow(picture);
                } catch (const std::exception& failure) {
                    message = "cannot convert image " + PackQuote(name) + ": " + failure.what();
                    throw;
                }
                std::string same;
                if (options.steps.Any() &&
                    !FlowSteps(picture, options.steps, name, thumbnails, same)) {
                    progress.Note("skipped " + PackQuote(name) + ": the same picture as " +
                                  PackQuote(same));
                    // A near-duplicate counts as skipped but does not stop a `strict` run, because
                    // the file itself was readable.
                    skipped.push_back(name);
                    continue;
                }
                ++written;
                return true;
            }
            // Throwing instead of returning false keeps an empty result from replacing the old
            // pack. Duplicates cannot lead here: the first picture that decodes has nothing to
            // match and is written.
            if (written == 0) {
                message = inputs.empty() ? "no files found in the paths given"
                                         : "no picture could be read from the " +
                                               std::to_string(inputs.size()) + " files given";
                throw std::runtime_error(message);
            }
            return false;
        },
        message, options.add ? pack : std::string());
    progress.End();
    if (!ok) {
        PackSay(err, (options.add ? "cannot add to " + PackQuote(pack) + ": " : "") + message);
        return 1;
    }
    if (!options.quiet) PackSay(err, Summary(pack, options.add, before, written, skipped));
    return 0;
}
