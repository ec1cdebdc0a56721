// PackFile: pack records from and to byte files. See PackFile.h for the record layout.
#include "framework/pack/PackFile.h"

#include "framework/runtime/TrackedResources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// PaletteBytes hands the palette to fread and fwrite as one raw block, so padding in Qpalette
// would shift the pixel bytes of a record.
static_assert(sizeof(Qpalette) == PipeMaxPaletteBytes, "a palette is 256 entries of 3 bytes");
static_assert(PipeMaxRecordBytes >= 300000000, "a 100-megapixel photo at 24 bits must fit");

namespace {

int32_t GetLe32(const uint8_t* p) {
    // Built byte by byte, so the host's byte order does not matter. Unsigned shifts keep a set top
    // bit defined: four bytes of FF become -1, which PipeCheckHeader then refuses in any field.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

void PutLe32(uint8_t* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint8_t* PaletteBytes(Qimage& picture) {
    return reinterpret_cast<uint8_t*>(&picture.palette);
}
const uint8_t* PaletteBytes(const Qimage& picture) {
    return reinterpret_cast<const uint8_t*>(&picture.palette);
}

// Reads exactly `count` bytes unless the file ends or fails first; the offset follows.
bool ReadExact(QpackFile& file, void* dst, size_t count) {
    const size_t got = std::fread(dst, 1, count, file.handle);
    // Counts the bytes that arrived, not those asked for, so `offset` still matches the stream
    // after a short read.
    file.offset += static_cast<int64_t>(got);
    return got == count;
}

bool WriteExact(QpackFile& file, const void* src, size_t count) {
    const size_t put = std::fwrite(src, 1, count, file.handle);
    file.offset += static_cast<int64_t>(put);
    return put == count;
}

// PipeWriteImage drops a palette this accepts and ReadBody fills in ImgGreyPalette instead, so a
// looser test here would change colours on reading back.
bool IsGreyRamp(const Qimage& picture) {
    const uint8_t* p = PaletteBytes(picture);
    for (int i = 0; i < 256; ++i, p += 3)
        if (p[0] != i || p[1] != i || p[2] != i) return false;
    return true;
}

// Opened without blocking, so that a FIFO or a device at `path` cannot hang the caller (opening
// a FIFO waits for its other end), and refused unless it is a regular file; then the descriptor
// blocks again for ordinary reads and writes.
bool OpenAs(QpackFile& file, const std::string& path, bool writing) {
    // Closes whatever the caller still had open here; after a failed open `file` is therefore
    // empty, not the earlier file.
    PipeClose(file);
    const int flags = writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat info {};
    std::FILE* handle = nullptr;
    // The checks go to the descriptor, so they concern the very file that was opened. `handle` is
    // still null in this branch, so close is due here; once fdopen succeeds, fclose closes the
    // descriptor too.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !(handle = fdopen(fd, writing ? "wb" : "rb"))) {
        close(fd);
        return false;
    }
    file.handle = handle;
    file.offset = 0;
    file.writing = writing;
    file.size = writing ? 0 : int64_t(info.st_size);
    return true;
}

// Reads and checks the header of the record at the file's offset; `at` becomes that offset.
PipeFault ReadHeader(QpackFile& file, int64_t& at, QpipeHeader& header) {
    header = QpipeHeader{};
    at = file.offset;
    if (!file.handle || file.writing) return PipeFault::ReadError;
    uint8_t raw[PipeHeaderSize];
    const size_t got = std::fread(raw, 1, sizeof raw, file.handle);
    file.offset += static_cast<int64_t>(got);
    // No byte at all is the clean end; 1 to 23 bytes are a cut header. The stream's error flag is
    // asked first, so a failed read is not taken for the end of the pack.
    if (got < sizeof raw) {
        if (std::ferror(file.handle)) return PipeFault::ReadError;
        return got == 0 ? PipeFault::PipeEnd : PipeFault::ShortHeader;
    }
    header.headerSize = GetLe32(raw);
    header.width = GetLe32(raw + 4);
    header.height = GetLe32(raw + 8);
    header.bitsPerPixel = GetLe32(raw + 12);
    header.paletteSize = GetLe32(raw + 16);
    header.dataSize = GetLe32(raw + 20);
    return PipeCheckHeader(header);
}

// The body of PipeReadRecord once the header is known to be sound.
PipeFault ReadBody(QpackFile& file, Qimage& picture, const QpipeHeader& header) {
    try {
        ImgAlloc(picture, header.width, header.height, header.bitsPerPixel);
    } catch (...) {
        return PipeFault::NoMemory;
    }
    // A record that was never cleared must not keep palette bytes of an earlier picture.
    MemFill(PaletteBytes(picture), PipeMaxPaletteBytes, 0);
    // A partial palette is valid: 30 bytes fill ten entries and the zeros above remain in the
    // others. Without palette bytes, only 8-bit pictures get the grey ramp.
    if (header.paletteSize > 0) {
        if (!ReadExact(file, PaletteBytes(picture), size_t(header.paletteSize)))
            return std::ferror(file.handle) ? PipeFault::ReadError : PipeFault::ShortPalette;
    } else if (header.bitsPerPixel == 8) {
        ImgGreyPalette(picture.palette);
    }
    auto* pixels = reinterpret_cast<uint8_t*>(picture.data);
    // This read has no bound of its own; it relies on PipeCheckHeader having limited dataSize to
    // width x height x bytes per pixel.
    if (!ReadExact(file, pixels, size_t(header.dataSize)))
        return std::ferror(file.handle) ? PipeFault::ReadError : PipeFault::ShortPixels;
    // A fresh buffer's contents are undefined; a short record must not show them.
    MemFill(pixels + header.dataSize, picture.size - header.dataSize, 0);
    return PipeFault::None;
}

} // namespace

const char* PipeFaultText(PipeFault fault) {
    switch (fault) {
    case PipeFault::None:
        return "record is sound";
    case PipeFault::PipeEnd:
        return "end of pack";
    case PipeFault::ShortHeader:
        return "record header cut short";
    case PipeFault::BadHeaderSize:
        return "header size is not 24";
    case PipeFault::BadGeometry:
        return "width or height outside 1..30000";
    case PipeFault::BadDepth:
        return "bits per pixel not 8, 15, 16, 24 or 32";
    case PipeFault::BadPalette:
        return "palette size outside 0..768";
    case PipeFault::BadDataSize:
        return "pixel data size outside 1..width x height x bytes per pixel";
    case PipeFault::TooLarge:
        return "picture buffer above the 320 MiB limit of one record";
    case PipeFault::ShortPalette:
        return "palette cut short";
    case PipeFault::ShortPixels:
        return "pixel data cut short";
    case PipeFault::NoMemory:
        return "picture too large for memory";
    case PipeFault::ReadError:
        return "read error";
    }
    return "unknown fault";
}

PipeFault PipeCheckHeader(const QpipeHeader& header) {
    if (header.headerSize != PipeHeaderSize) return PipeFault::BadHeaderSize;
    if (header.width < 1 || header.width > PipeMaxExtent || header.height < 1 ||
        header.height > PipeMaxExtent)
        return PipeFault::BadGeometry;
    switch (header.bitsPerPixel) {
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return PipeFault::BadDepth;
    }
    if (header.paletteSize < 0 || header.paletteSize > PipeMaxPaletteBytes)
        return PipeFault::BadPalette;
    // Computed in 64 bits: the largest geometry let through above, 30000 x 30000 at 32 bits, gives
    // 3,600,000,000, beyond int32_t. The depth rounds up to bytes, so 15 bits count as 2.
    const int64_t buffer = int64_t(header.width) * header.height * ((header.bitsPerPixel + 7) / 8);
    if (header.dataSize < 1 || header.dataSize > buffer) return PipeFault::BadDataSize;
    // Tests the buffer, not the stored bytes: 12000 x 12000 at 24 bits needs 432,000,000 and is
    // refused even with a dataSize of 1.
    if (buffer > PipeMaxRecordBytes) return PipeFault::TooLarge;
    return PipeFault::None;
}

bool PipeOpen(QpackFile& file, const std::string& path) {
    return OpenAs(file, path, false);
}

PipeFault PipeReadRecord(QpackFile& file, Qimage& picture, int64_t& at, QpipeHeader& header) {
    // A header fault returns before `picture` is touched; a body fault frees it. Either way the
    // offset stays where reading stopped, for BadDepth 24 bytes past `at`, so going on takes a
    // PipeSeek.
    PipeFault fault = ReadHeader(file, at, header);
    if (fault != PipeFault::None) return fault;
    fault = ReadBody(file, picture, header);
    if (fault != PipeFault::None) ImgFree(picture);
    return fault;
}

PipeFault PipeIndexRecord(QpackFile& file, int64_t& at, QpipeHeader& header) {
    const PipeFault fault = ReadHeader(file, at, header);
    if (fault != PipeFault::None) return fault;
    // Seeking past the end of a file succeeds, so truncation has to be found by arithmetic. With
    // 1000 bytes left, a 768-byte palette fits but 300 pixel bytes more make 1068: ShortPixels.
    const int64_t left = file.size - file.offset;
    if (header.paletteSize > left) return PipeFault::ShortPalette;
    if (int64_t(header.paletteSize) + header.dataSize > left) return PipeFault::ShortPixels;
    return PipeSeek(file, file.offset + header.paletteSize + header.dataSize)
               ? PipeFault::None
               : PipeFault::ReadError;
}

bool PipeSeek(QpackFile& file, int64_t offset) {
    if (!file.handle || file.writing || offset < 0) return false;
    // A successful fseeko also clears the end-of-file flag, so records can be read again after
    // PipeEnd. `offset` changes only on success.
    if (fseeko(file.handle, off_t(offset), SEEK_SET) != 0) return false;
    file.offset = offset;
    return true;
}

bool PipeReadImage(QpackFile& file, Qimage& picture) {
    int64_t at = 0;
    QpipeHeader header{};
    return PipeReadRecord(file, picture, at, header) == PipeFault::None;
}

void PipeClose(QpackFile& file) {
    if (file.handle) std::fclose(file.handle);
    file = QpackFile{};
}

bool PipeCreate(QpackFile& file, const std::string& path) {
    return OpenAs(file, path, true);
}

bool PipeWriteImage(QpackFile& file, const Qimage& picture) {
    if (!file.handle || !file.writing || !picture.data) return false;
    QpipeHeader header{PipeHeaderSize, picture.width, picture.height, picture.bitsPerPixel, 0, 0};
    const int64_t bytes = int64_t(picture.width) * picture.height * picture.bytesPerPixel;
    if (bytes > picture.size || bytes > INT32_MAX) return false;
    header.dataSize = static_cast<int32_t>(bytes);
    if (picture.bitsPerPixel == 8 && !IsGreyRamp(picture)) header.paletteSize = PipeMaxPaletteBytes;
    // The reader's own rules run before the first byte goes out, so a picture it would refuse
    // leaves no partial record.
    if (PipeCheckHeader(header) != PipeFault::None) return false;
    uint8_t raw[PipeHeaderSize];
    PutLe32(raw, header.headerSize);
    PutLe32(raw + 4, header.width);
    PutLe32(raw + 8, header.height);
    PutLe32(raw + 12, header.bitsPerPixel);
    PutLe32(raw + 16, header.paletteSize);
    PutLe32(raw + 20, header.dataSize);
    // Stops at the first failure, which can leave a partial record at the file's end. A palette
    // size of 0 passes, since writing 0 bytes returns 0.
    return WriteExact(file, raw, sizeof raw) &&
           WriteExact(file, PaletteBytes(picture), size_t(header.paletteSize)) &&
           WriteExact(file, picture.data, size_t(header.dataSize));
}

bool PipeFinish(QpackFile& file) {
    if (!file.handle || !file.writing) return false;
    bool ok = std::fflush(file.handle) == 0 && !std::ferror(file.handle);
    // fsync comes after fflush because it covers only what the kernel already has. The call stands
    // before `&& ok` so that it, and fclose below, run even after a failure.
    ok = fsync(fileno(file.handle)) == 0 && ok;
    ok = std::fclose(file.handle) == 0 && ok;
    file = QpackFile{};
    return ok;
}

QpipeStop PipeEachRecord(QpackFile& file, PipePass pass, const PipeRecordVisitor& each) {
    QpipeStop stop;
    // The count rises only after the visitor accepts, so it doubles as the index of the current
    // record: if the third record is cut short, count is 2 and `at` is its start.
    for (;; ++stop.count) {
        QownedImage picture; // freed before the next record, also when `each` throws
        QpipeRecord record{stop.count, 0, {}, nullptr};
        // Cleared so that a ReadError raised without a system call, as for a file that never
        // opened, does not report a stale errno.
        errno = 0;
        if (pass == PipePass::Read) {
            record.picture = &picture.img;
            stop.fault = PipeReadRecord(file, picture.img, record.at, record.header);
        } else {
            stop.fault = PipeIndexRecord(file, record.at, record.header);
        }
        stop.at = record.at;
        if (stop.fault == PipeFault::ReadError) stop.error = errno;
        if (stop.fault != PipeFault::None || !each(record)) return stop;
    }
}
