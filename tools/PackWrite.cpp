// PackWrite: writing packs safely, and the pictures that go into them (the generated demo
// pictures; photographs come through PackBuild).
#include "tools/PackTool.h"

#include "framework/demo/DemoPictures.h"
#include "framework/pack/PackFile.h"
#include "framework/pack/ShowPicture.h"
#include "platform/TextFile.h"
#include "tools/PackGuard.h"
#include "tools/PackMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Copies the file `from` to `fd`, leaving `fd` positioned after it; `size` receives the bytes
// copied. The kernel copies (or shares the blocks) where it can; plain reads and writes where
// the file system does not support that.
bool CopyInto(const std::string& from, int fd, int64_t& size, std::string& message) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        message = "cannot read " + PackQuote(from) + ": " + std::strerror(errno);
        return false;
    }
    size = 0;
    bool kernel = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (kernel) {
            n = copy_file_range(in, nullptr, fd, nullptr, size_t(1) << 30, 0);
            // The fallback is taken only while nothing has been copied, when both files still
            // stand at their starting positions, so no byte is written twice. An interrupted call
            // is retried below; an I/O error or a full disk is reported.
            if (n < 0 && size == 0 && errno != EINTR && errno != EIO && errno != ENOSPC) {
                kernel = false;
                buffer.resize(size_t(1) << 20);
                continue;
            }
        } else {
            n = read(in, buffer.data(), buffer.size());
            if (n > 0 && !TextFileWriteAll(fd, buffer.data(), size_t(n))) n = -1;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Only the bare reason; PackWriteAtomic puts the name of the output in front.
            if (n < 0) message = std::strerror(errno);
            close(in);
            return n == 0;
        }
        size += n;
    }
}

} // namespace

// Fills a temporary file and renames it over the target as the last step that can fail. The
// producer ends the pack by returning false and reports a failure by throwing; a message already
// set is kept then, so callers start with an empty one.
bool PackWriteAtomic(const std::string& path, const PackProducer& produce, std::string& message,
                     const std::string& base) {
    const auto cannot = [&](const std::string& what) {
        message = "cannot write " + PackQuote(path) + ": " + what;
        return false;
    };
    std::string target, temp;
    if (!PackOutputTarget(path, target, message)) return false;
    const int fd = PackTempCreate(target, temp, message);
    if (fd < 0) return false;
    struct stat old {};
    // The rename puts the new file's permissions in place of the old ones, so those of base are
    // carried over here. The mask drops the file type bits.
    if (!base.empty() && stat(base.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    QpackFile file;
    // file.offset becomes the size of the copied base, which is where the first new record starts.
    bool ok = base.empty() || CopyInto(base, fd, file.offset, message) || cannot(message);
    if (ok) {
        file.handle = fdopen(fd, "wb");
        file.writing = true;
        if (!file.handle) ok = cannot(std::strerror(errno));
    }
    // No stream took over fd, because the copy or fdopen failed.
    if (!file.handle) close(fd);
    for (int index = 0; ok; ++index) {
        QownedImage holder; // freed even when the producer fails half way
        try {
            if (!produce(index, holder.img)) break;
        } catch (const std::exception& failure) {
            if (message.empty()) message = failure.what();
            ok = false;
            break;
        }
        if (!PipeWriteImage(file, holder.img)) ok = cannot(std::strerror(errno));
    }
    // PipeFinish runs after a failure too, but its own error is reported only when there was no
    // earlier one. It has to come before the rename, or an incomplete file could take the target's
    // name.
    if (file.handle && !PipeFinish(file) && ok) ok = cannot(std::strerror(errno));
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = cannot(std::strerror(errno));
    if (!ok) std::remove(temp.c_str());
    PackTempDisarm();
    return ok;
}

bool PackWriteDemo(const std::string& path, std::string& message) {
    return PackWriteAtomic(
        path,
        [](int index, Qimage& picture) {
            // Pictures run from 0 to DemoPictureCount() - 1; the first index past them ends the
            // pack.
            if (index >= DemoPictureCount()) return false;
            ImgAlloc(picture, DemoWidth, DemoHeight, ShowBits);
            ImgGreyPalette(picture.palette);
            DemoDraw(index, DemoWidth, DemoHeight, picture.data);
            return true;
        },
        message);
}
