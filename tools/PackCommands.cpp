// PackCommands: the command line of vorlapack.
#include "tools/PackTool.h"

#include "framework/pack/ImagePipe.h"
#include "framework/pack/ShowPicture.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const Usage = "usage: vorlapack build [--keep] OUT.dat IMAGE...\n"
                          "       vorlapack list PACK\n"
                          "       vorlapack check PACK\n"
                          "       vorlapack sheet PACK OUT.png\n";

int UsageError(std::FILE* err) {
    std::fputs(Usage, err);
    return 2;
}

int Fail(std::FILE* err, const std::string& message) {
    std::fprintf(err, "vorlapack: %s\n", message.c_str());
    return 1;
}

int Build(const std::vector<std::string>& args, std::FILE* err) {
    size_t first = 0;
    const bool keep = !args.empty() && args[0] == "--keep";
    if (keep) first = 1;
    if (args.size() < first + 2) return UsageError(err);
    const std::string out = args[first];
    const std::vector<std::string> images(args.begin() + long(first) + 1, args.end());
    const bool progress = isatty(fileno(err));
    std::string message;
    const bool ok = PackWriteAtomic(
        out,
        [&](int index, Qimage& picture) {
            if (size_t(index) >= images.size()) return false;
            const std::string& name = images[size_t(index)];
            if (progress)
                std::fprintf(err, "\rvorlapack: %d/%zu %s\x1b[K", index + 1, images.size(),
                             name.c_str());
            if (!PackLoadImage(name, picture, message)) throw std::runtime_error(message);
            try {
                if (!keep) ImgToShow(picture);
            } catch (const std::exception& failure) {
                message = "cannot convert image '" + name + "': " + failure.what();
                throw;
            }
            return true;
        },
        message);
    if (progress) std::fputs("\r\x1b[K", err);
    return ok ? 0 : Fail(err, message);
}

// Walks the records; `list` prints one line each. The exit status is 1 at the first record
// that cannot be read whole, and for a pack without any record.
int Walk(const std::string& pack, bool list, std::FILE* out, std::FILE* err) {
    QpipeFile file;
    if (!PipeOpen(file, pack)) return Fail(err, "cannot open pack '" + pack + "'");
    int index = 0;
    PipeFault fault = PipeFault::None;
    int64_t at = 0;
    for (;; ++index) {
        Qimage picture;
        ImgClear(picture);
        QpipeHeader header{};
        fault = PipeReadRecord(file, picture, at, header);
        ImgFree(picture);
        if (fault != PipeFault::None) break;
        if (list)
            std::fprintf(out, "%d offset %lld %dx%d %d-bit palette %d pixels %d\n", index,
                         static_cast<long long>(at), header.width, header.height,
                         header.bitsPerPixel, header.paletteSize, header.dataSize);
    }
    PipeClose(file);
    if (fault != PipeFault::PipeEnd)
        return Fail(err, "'" + pack + "': record " + std::to_string(index) + " at byte offset " +
                             std::to_string(at) + ": " + PipeFaultText(fault));
    if (index == 0) return Fail(err, "'" + pack + "': empty pack, no records");
    if (!list) std::fprintf(out, "%s: %d records, all sound\n", pack.c_str(), index);
    return 0;
}

} // namespace

int VorlapackMain(int argc, char** argv, std::FILE* out, std::FILE* err) {
    if (argc < 2) return UsageError(err);
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "build") return Build(args, err);
    if ((command == "list" || command == "check") && args.size() == 1)
        return Walk(args[0], command == "list", out, err);
    if (command == "sheet" && args.size() == 2) {
        std::string message;
        return PackWriteSheet(args[0], args[1], message) ? 0 : Fail(err, message);
    }
    return UsageError(err);
}
