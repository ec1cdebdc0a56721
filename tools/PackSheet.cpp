// PackSheet: the contact sheet of a pack, every picture as a thumbnail in a fixed palette.
//
// The palette is a smooth hue cycle over the 256 values, the same kind of ramp the show runs
// through its pictures, so the sheet shows the bands a picture will produce, and a jump in
// values shows as a hard colour edge.
#include "tools/PackTool.h"

#include "framework/pack/ImagePipe.h"
#include "tools/PackGuard.h"
#include "tools/PackMessages.h"
#include "tools/PackRead.h"

#include <stb/stb_image_write.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int ThumbWidth = 160;
constexpr int ThumbHeight = 120;
constexpr int Columns = 4;
constexpr int Gap = 4;
constexpr uint8_t Background = 32;
constexpr int SheetWidth = Gap + Columns * (ThumbWidth + Gap);

struct FdSink {
    int fd;
    bool ok;
};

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

// Copies one 8-bit thumbnail into cell `index` of the RGB sheet.
void PutThumb(const Qimage& thumb, int index, int sheetWidth, std::vector<uint8_t>& sheet,
              const std::vector<Rgb>& palette) {
    const int left = Gap + (index % Columns) * (ThumbWidth + Gap);
    const int top = Gap + (index / Columns) * (ThumbHeight + Gap);
    for (int y = 0; y < ThumbHeight; ++y) {
        const uint8_t* src = thumb.data + size_t(y) * ThumbWidth;
        uint8_t* dst = sheet.data() + (size_t(top + y) * sheetWidth + left) * 3;
        for (int x = 0; x < ThumbWidth; ++x, dst += 3) {
            const Rgb c = palette[src[x]];
            dst[0] = c.r;
            dst[1] = c.g;
            dst[2] = c.b;
        }
    }
}

void WriteToFd(void* context, void* data, int size) {
    auto* sink = static_cast<FdSink*>(context);
    if (sink->ok && write(sink->fd, data, size_t(size)) != size) sink->ok = false;
}

// Through a temporary file made with O_EXCL and a rename, like the packs.
bool WritePng(const std::string& png, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& message) {
    std::string temp;
    FdSink sink{PackTempCreate(png, temp, message), true};
    if (sink.fd < 0) return false;
    sink.ok = stbi_write_png_to_func(WriteToFd, &sink, width, height, 3, rgb.data(), width * 3) &&
              sink.ok && fsync(sink.fd) == 0;
    sink.ok = close(sink.fd) == 0 && sink.ok;
    sink.ok = sink.ok && std::rename(temp.c_str(), png.c_str()) == 0;
    if (!sink.ok) {
        message = "cannot write " + PackQuote(png) + ": " + std::strerror(errno);
        std::remove(temp.c_str());
    }
    PackTempDisarm();
    return sink.ok;
}

} // namespace

bool PackWriteSheet(const std::string& pack, const std::string& png, std::string& message) {
    QpipeFile file;
    if (!PackOpen(file, pack, message)) return false;
    std::vector<Qimage> thumbs;
    bool ok = true;
    for (;;) {
        Qimage picture;
        ImgClear(picture);
        int64_t at = 0;
        QpipeHeader header{};
        const PipeFault fault = PipeReadRecord(file, picture, at, header);
        if (fault == PipeFault::PipeEnd) break;
        if (fault != PipeFault::None) {
            message = PackQuote(pack) + ": record " + std::to_string(thumbs.size()) + " at byte " +
                      std::to_string(at) + ": " + PipeFaultText(fault);
            ok = false;
            break;
        }
        try {
            ImgResize(picture, picture, ThumbWidth, ThumbHeight);
            if (picture.bitsPerPixel != 8) ImgConvert(picture, picture, 8, ImgModeGrey);
        } catch (const std::exception& failure) {
            message = PackQuote(pack) + ": " + failure.what();
            ImgFree(picture);
            ok = false;
            break;
        }
        thumbs.push_back(picture);
    }
    PipeClose(file);
    if (ok && thumbs.empty()) {
        message = PackQuote(pack) + ": no pictures";
        ok = false;
    }
    if (ok) {
        const int count = int(thumbs.size());
        const int rows = (count + Columns - 1) / Columns;
        const int width = SheetWidth;
        const int height = Gap + rows * (ThumbHeight + Gap);
        std::vector<uint8_t> sheet(size_t(width) * size_t(height) * 3, Background);
        const std::vector<Rgb> palette = TestPalette();
        for (int i = 0; i < count; ++i)
            PutThumb(thumbs[size_t(i)], i, width, sheet, palette);
        ok = WritePng(png, width, height, sheet, message);
    }
    for (Qimage& thumb : thumbs)
        ImgFree(thumb);
    return ok;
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
