// PackSheet: the contact sheet of a pack, every picture as a thumbnail in a fixed palette.
//
// The palette is a smooth hue cycle over the 256 values, the same kind of ramp the show runs
// through its pictures, so the sheet shows the bands a picture will produce, and a jump in
// values shows as a hard colour edge. A large pack's sheet is split into numbered pages of
// PagePictures thumbnails each; one picture is in memory at a time, and one page.
#include "tools/PackTool.h"

#include "framework/pack/PackFile.h"
#include "framework/photo/ImageDecode.h"
#include "platform/TextFile.h"
#include "tools/PackGuard.h"
#include "tools/PackMessages.h"
#include "tools/PackRead.h"

#include <vips/vips.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int ThumbWidth = 160;
constexpr int ThumbHeight = 120;
constexpr int Columns = 4;
constexpr int Gap = 4;
constexpr uint8_t Background = 32;
constexpr int SheetWidth = Gap + Columns * (ThumbWidth + Gap);
// A page holds at most this many rows of thumbnails: 31,004 pixels high, within what image
// viewers open (32,767).
constexpr int PageRows = 250;
constexpr int PagePictures = Columns * PageRows;

struct Rgb {
    uint8_t r, g, b;
};

std::vector<Rgb> TestPalette() {
    std::vector<Rgb> palette(256);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i) {
        const double t = i / 256.0;
        auto channel = [&](double shift) {
            const double s = std::sin(pi * (t + shift));
            return uint8_t(std::lround(255 * s * s));
        };
        palette[size_t(i)] = {channel(0), channel(1.0 / 3), channel(2.0 / 3)};
    }
    return palette;
}

// Copies one 8-bit thumbnail into cell `index` of the RGB page.
void PutThumb(const Qimage& thumb, int index, std::vector<uint8_t>& page,
              const std::vector<Rgb>& palette) {
    const int left = Gap + (index % Columns) * (ThumbWidth + Gap);
    const int top = Gap + (index / Columns) * (ThumbHeight + Gap);
    for (int y = 0; y < ThumbHeight; ++y) {
        const uint8_t* src = thumb.data + size_t(y) * ThumbWidth;
        uint8_t* dst = page.data() + (size_t(top + y) * SheetWidth + left) * 3;
        for (int x = 0; x < ThumbWidth; ++x, dst += 3) {
            const Rgb c = palette[src[x]];
            dst[0] = c.r;
            dst[1] = c.g;
            dst[2] = c.b;
        }
    }
}

// Where the PNG goes: the descriptor, and the errno of the first failed write.
struct FdSink {
    int fd;
    int error;
};

gint64 WriteToFd(VipsTargetCustom*, const void* data, gint64 length, void* context) {
    auto* sink = static_cast<FdSink*>(context);
    if (sink->error == 0 && !TextFileWriteAll(sink->fd, data, size_t(length))) sink->error = errno;
    return sink->error == 0 ? length : -1;
}

// Encodes the page through libvips (libpng and zlib: several times faster than a header-only
// encoder on sheets of thousands of pictures) into `sink`; false with the reason when the
// encoder itself fails.
bool EncodePng(int height, const std::vector<uint8_t>& rgb, FdSink& sink, std::string& reason) {
    if (!ImageDecodeStart(reason)) return false;
    VipsImage* image = vips_image_new_from_memory(rgb.data(), rgb.size(), SheetWidth, height, 3,
                                                  VIPS_FORMAT_UCHAR);
    VipsTargetCustom* target = vips_target_custom_new();
    g_signal_connect(target, "write", G_CALLBACK(WriteToFd), &sink);
    const bool encoded = image && vips_pngsave_target(image, VIPS_TARGET(target), nullptr) == 0;
    if (!encoded) {
        const std::string text = vips_error_buffer();
        reason = "the PNG encoder failed: " + text.substr(0, text.find('\n'));
    }
    vips_error_clear();
    g_object_unref(target);
    if (image) g_object_unref(image);
    return encoded;
}

// Through a temporary file made with O_EXCL and a rename, like the packs; a link at `png` is
// written through to its target.
bool WritePng(const std::string& png, int height, const std::vector<uint8_t>& rgb,
              std::string& message) {
    std::string target, temp, reason;
    if (!PackOutputTarget(png, target, message)) return false;
    FdSink sink{PackTempCreate(target, temp, message), 0};
    if (sink.fd < 0) return false;
    const bool encoded = EncodePng(height, rgb, sink, reason) || sink.error != 0;
    if (sink.error == 0 && encoded && fsync(sink.fd) != 0) sink.error = errno;
    if (close(sink.fd) != 0 && sink.error == 0) sink.error = errno;
    if (sink.error == 0 && encoded && std::rename(temp.c_str(), target.c_str()) != 0)
        sink.error = errno;
    const bool ok = encoded && sink.error == 0;
    if (!ok) {
        message = "cannot write " + PackQuote(png) + ": " +
                  (sink.error != 0 ? std::strerror(sink.error) : reason);
        std::remove(temp.c_str());
    }
    PackTempDisarm();
    return ok;
}

// "sheet.png" for a sheet of one page; "sheet-01.png" to "sheet-12.png" for twelve.
std::string PageName(const std::string& png, int page, int pages) {
    if (pages == 1) return png;
    std::string number = std::to_string(page + 1);
    number.insert(0, std::to_string(pages).size() - number.size(), '0');
    const std::filesystem::path path(png);
    return (path.parent_path() / (path.stem().string() + "-" + number + path.extension().string()))
        .string();
}

// Brings a picture to the 8-bit thumbnail size, in place.
bool MakeThumb(Qimage& picture, const std::string& pack, std::string& message) {
    try {
        ImgResize(picture, picture, ThumbWidth, ThumbHeight);
        if (picture.bitsPerPixel != 8) ImgConvert(picture, picture, 8, ImgModeGrey);
        return true;
    } catch (const std::exception& failure) {
        message = PackQuote(pack) + ": " + failure.what();
        return false;
    }
}

} // namespace

bool PackWriteSheet(const std::string& pack, const std::string& png, bool force,
                    std::vector<std::string>& pages, std::string& message) {
    pages.clear();
    int count = 0;
    if (!PackScan(pack, nullptr, count, message)) return false;
    const int pageCount = (count + PagePictures - 1) / PagePictures;
    std::vector<std::string> names;
    for (int page = 0; page < pageCount; ++page) {
        names.push_back(PageName(png, page, pageCount));
        if (!PackCheckOutput(names.back(), {pack}, PackOutputKind::Sheet, force, message))
            return false;
    }
    QpackFile file;
    if (!PackOpen(file, pack, message)) return false;
    const std::vector<Rgb> palette = TestPalette();
    std::vector<uint8_t> rgb;
    int height = 0;
    bool ok = true;
    // One picture is in memory at a time, and one page.
    const QpipeStop stop = PipeEachRecord(file, PipePass::Read, [&](const QpipeRecord& record) {
        if (record.index == count) return false; // the pack grew after the scan
        const int page = record.index / PagePictures;
        const int cell = record.index % PagePictures;
        const int onPage = std::min(PagePictures, count - page * PagePictures);
        if (cell == 0) {
            height = Gap + (onPage + Columns - 1) / Columns * (ThumbHeight + Gap);
            rgb.assign(size_t(SheetWidth) * size_t(height) * 3, Background);
        }
        ok = MakeThumb(*record.picture, pack, message);
        if (ok) PutThumb(*record.picture, cell, rgb, palette);
        if (ok && cell == onPage - 1) {
            ok = WritePng(names[size_t(page)], height, rgb, message);
            if (ok) pages.push_back(names[size_t(page)]);
        }
        return ok;
    });
    PipeClose(file);
    if (ok && stop.count < count) {
        message = PackRecordFault(pack, stop); // damaged after the scan
        ok = false;
    }
    return ok;
}

int PackSheetPagePictures() {
    return PagePictures;
}

bool PackIsSheet(const std::string& path) {
    uint8_t head[24] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    const auto be32 = [&](int at) {
        return int64_t(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    return got == ssize_t(sizeof head) &&
           std::memcmp(head, "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) == 0 &&
           be32(16) == SheetWidth && be32(20) > Gap && (be32(20) - Gap) % (ThumbHeight + Gap) == 0;
}
