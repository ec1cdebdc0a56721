// Fuzz target for the pack reader: any byte string, read as a pack file, must give only sound
// pictures, never touch memory outside them, and leave no buffer behind. Indexing the same
// bytes must find the same records and stop at the same place for the same reason, and each
// indexed record must read back whole from its offset.
#include "framework/pack/PackFile.h"
#include "framework/runtime/TrackedResources.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int64_t MaxBufferBytes = int64_t(4) << 20;

int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

// A sound header may ask for a buffer of up to PipeMaxRecordBytes with one byte of data. That
// is valid, but the run would spend its time clearing and checking such buffers, so inputs that
// ask for more than 4 MiB (a 1024 x 1024 picture at 32 bits) in any record are left out.
bool BuffersFit(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (size - at >= size_t(PipeHeaderSize)) {
        const uint8_t* p = data + at;
        const QpipeHeader h{Le32(p),      Le32(p + 4),  Le32(p + 8),
                            Le32(p + 12), Le32(p + 16), Le32(p + 20)};
        if (PipeCheckHeader(h) != PipeFault::None) return true;
        if (int64_t(h.width) * h.height * ((h.bitsPerPixel + 7) / 8) > MaxBufferBytes) return false;
        at += size_t(PipeHeaderSize) + size_t(h.paletteSize) + size_t(h.dataSize);
        if (at > size) return true;
    }
    return true;
}

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Where a pass over the pack found records, and where and why it stopped.
struct Qpass {
    std::vector<int64_t> starts;
    std::vector<QpipeHeader> headers;
    int64_t stopAt = -1;
    PipeFault stop = PipeFault::None;
};

bool SameHeader(const QpipeHeader& a, const QpipeHeader& b) {
    return a.headerSize == b.headerSize && a.width == b.width && a.height == b.height &&
           a.bitsPerPixel == b.bitsPerPixel && a.paletteSize == b.paletteSize &&
           a.dataSize == b.dataSize;
}

// One pass over the pack; `check` sees each sound record as the pass hands it on.
Qpass Pass(const std::string& path, PipePass kind,
           const std::function<void(const QpackFile&, const QpipeRecord&)>& check) {
    Qpass pass;
    QpackFile file;
    Require(PipeOpen(file, path));
    const QpipeStop stop = PipeEachRecord(file, kind, [&](const QpipeRecord& record) {
        Require(record.index == int(pass.starts.size()));
        Require((record.picture != nullptr) == (kind == PipePass::Read));
        check(file, record);
        pass.starts.push_back(record.at);
        pass.headers.push_back(record.header);
        return true;
    });
    PipeClose(file);
    Require(stop.fault != PipeFault::None && stop.count == int(pass.starts.size()));
    pass.stop = stop.fault;
    pass.stopAt = stop.at;
    return pass;
}

// Each indexed record, last first, read from its offset: whole and as indexed.
void ReadBack(const std::string& path, const Qpass& pass) {
    QpackFile file;
    Require(PipeOpen(file, path));
    for (size_t i = pass.starts.size(); i-- > 0;) {
        Require(PipeSeek(file, pass.starts[i]));
        Qimage picture;
        ImgClear(picture);
        int64_t at = 0;
        QpipeHeader h{};
        Require(PipeReadRecord(file, picture, at, h) == PipeFault::None);
        Require(at == pass.starts[i] && SameHeader(h, pass.headers[i]));
        ImgFree(picture);
    }
    PipeClose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!BuffersFit(data, size)) return 0;
    static const int fd = memfd_create("pack", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    Require(fd >= 0 && ftruncate(fd, 0) == 0 &&
            pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));

    const int32_t before = MemCount();
    const Qpass index = Pass(path, PipePass::Index, [&](const QpackFile&, const QpipeRecord&) {
        Require(MemCount() == before);
    });
    Require(MemCount() == before);
    const Qpass read = Pass(path, PipePass::Read, [&](const QpackFile& file, const QpipeRecord& r) {
        // A picture read whole is exactly what its header describes, and its record lies
        // inside the input.
        const Qimage& picture = *r.picture;
        const QpipeHeader& h = r.header;
        Require(MemCount() == before + 1);
        Require(picture.width == h.width && picture.height == h.height &&
                picture.bitsPerPixel == h.bitsPerPixel);
        Require(picture.size == h.width * h.height * ((h.bitsPerPixel + 7) / 8));
        Require(h.dataSize >= 1 && h.dataSize <= picture.size);
        Require(file.offset == r.at + PipeHeaderSize + h.paletteSize + h.dataSize);
        Require(file.offset <= int64_t(size));
        for (int32_t i = h.dataSize; i < picture.size; ++i)
            Require(picture.data[i] == 0);
    });
    Require(MemCount() == before);
    Require(read.starts == index.starts && read.stop == index.stop && read.stopAt == index.stopAt);
    ReadBack(path, index);
    Require(MemCount() == before);
    return 0;
}
