// PackFile: reads and writes the picture records of a pack file ("data.dat").
//
// A pack is a plain run of records with no file header, count or trailer. Each record is a
// 24-byte header of six little-endian signed 32-bit numbers (header size 24, width, height,
// bits per pixel, palette bytes, pixel bytes), then the palette bytes (blue, green, red per
// entry), then the pixel bytes in the Qimage layout. Reading stops at the first record that
// cannot be read whole; the records before it stay good.
//
// The reader holds against hostile files: a record with a width or height outside 1..30000,
// a depth other than 8, 15, 16, 24 or 32, more than 768 palette bytes, more pixel bytes than
// the picture's buffer, or a buffer above PipeMaxRecordBytes is rejected before anything is
// allocated, and nothing is ever written past the palette or the buffer. Pixel data shorter
// than the buffer leaves the rest zero.
//
//   QpackFile file;
//   if (PipeOpen(file, "data.dat")) {
//       const QpipeStop stop = PipeEachRecord(file, PipePass::Read, [](const QpipeRecord& r) {
//           ...use *r.picture, freed when this returns...; return true;
//       });
//       PipeClose(file);  // stop.fault is PipeEnd at a clean end
//   }
//
// Writing: PipeCreate, PipeWriteImage per picture, PipeFinish (which reports flush errors).
// PipeReadRecord is the detailed form of PipeReadImage for tools that must say why a record
// was refused and where it starts.
//
// Indexing without reading the pictures: PipeIndexRecord checks each record as the reader
// would and steps past it; PipeSeek later returns to a record's offset for PipeReadRecord.
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// An open pack file. `offset` is the byte position of the next record; `size` the file's
// length in bytes when it was opened for reading.
struct QpackFile {
    std::FILE* handle = nullptr;
    int64_t offset = 0;
    bool writing = false;
    int64_t size = 0;
};

constexpr int32_t PipeHeaderSize = 24;
constexpr int32_t PipeMaxExtent = 30000;     // widths and heights, in pixels
constexpr int32_t PipeMaxPaletteBytes = 768; // 256 entries of 3 bytes
// The largest picture buffer (width x height x bytes per pixel) one record may ask for: 320 MiB.
// A 100-megapixel photo at 24 bits needs 300,000,000 bytes, the largest such camera sensor
// (11648 x 8736) 305,270,784; both fit with room to spare. A few bytes of header can no longer
// make a reader allocate and clear gigabytes for one record.
constexpr int32_t PipeMaxRecordBytes = 320 << 20;

// The six header fields of one record, as stored.
struct QpipeHeader {
    int32_t headerSize;
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t paletteSize; // bytes
    int32_t dataSize;    // bytes
};

// Why a record could not be read. PipeEnd is the clean end of a pack: no byte left where the
// next record would start.
enum class PipeFault {
    None,
    PipeEnd,
    ShortHeader,   // fewer than 24 bytes left for the header
    BadHeaderSize, // header size is not 24
    BadGeometry,   // width or height outside 1..30000
    BadDepth,      // bits per pixel not 8, 15, 16, 24 or 32
    BadPalette,    // palette size negative or above 768
    BadDataSize,   // pixel data size below 1 or above width x height x bytes per pixel
    TooLarge,      // the picture's buffer would exceed PipeMaxRecordBytes
    ShortPalette,  // the file ends inside the palette
    ShortPixels,   // the file ends inside the pixel data
    NoMemory,      // the picture's buffer could not be allocated
    ReadError,     // the system refused the read
};

// One line of English naming the fault, e.g. "pixel data cut short".
const char* PipeFaultText(PipeFault fault);

// Rejection rules applied to a header before anything is allocated; None when it is sound.
PipeFault PipeCheckHeader(const QpipeHeader& header);

// Opens `path` for reading; true if it opened without error. Only a regular file opens (not a
// folder, FIFO or device), and opening never blocks.
bool PipeOpen(QpackFile& file, const std::string& path);

// Reads the next record into `picture` (a cleared Qimage). True if the whole record was read.
// On false the picture holds no buffer; failures never escape as exceptions.
bool PipeReadImage(QpackFile& file, Qimage& picture);

// PipeReadImage with the details: the record's start offset and header (as far as read) go to
// `at` and `header`, and the result says why a record was refused. Used by the pack tools.
PipeFault PipeReadRecord(QpackFile& file, Qimage& picture, int64_t& at, QpipeHeader& header);

// Reads and checks the next record's header and steps past its palette and pixels without
// reading them; `at` and `header` as for PipeReadRecord. Gives the fault PipeReadRecord would
// give for the record on the same file (a palette or pixel data reaching past the file's end
// is cut short), except for faults of reading the body itself (NoMemory, ReadError).
PipeFault PipeIndexRecord(QpackFile& file, int64_t& at, QpipeHeader& header);

// Moves to the byte `offset` of a file opened for reading, e.g. a record's start found by
// PipeIndexRecord; false when the file cannot go there.
bool PipeSeek(QpackFile& file, int64_t offset);

// Closes the file; errors are ignored. Safe on a file that never opened.
void PipeClose(QpackFile& file);

// Creates or truncates `path` for writing records; as PipeOpen, only a regular file, never
// blocking.
bool PipeCreate(QpackFile& file, const std::string& path);

// Appends one record for `picture`: its geometry, depth and whole pixel buffer. An 8-bit
// picture's palette goes with it unless it is the grey ramp, which readers give to an 8-bit
// record without a palette. False on a write error or a picture without pixels.
bool PipeWriteImage(QpackFile& file, const Qimage& picture);

// Flushes and closes a file made by PipeCreate; false if any write or the flush failed.
bool PipeFinish(QpackFile& file);

// --- The record loop ---

// Whether a pass reads each record's picture (PipeReadRecord) or only checks and steps past
// it (PipeIndexRecord).
enum class PipePass { Read, Index };

// One sound record as a pass hands it on: its number from the pass's start, its start offset
// in bytes, its header, and (reading only; null when indexing) its picture, which the pass
// frees as soon as the visitor returns. The visitor may change the picture in place.
struct QpipeRecord {
    int index;
    int64_t at;
    QpipeHeader header;
    Qimage* picture;
};
// Returns false to end the pass at this record.
using PipeRecordVisitor = std::function<bool(const QpipeRecord& record)>;

// Where and why a pass ended: `count` records were accepted by the visitor; the record at byte
// `at` was the first that could not be read (`fault`, PipeEnd at a clean end of the pack, with
// the errno of a ReadError in `error`) or that the visitor declined (`fault` None).
struct QpipeStop {
    int count = 0;
    int64_t at = 0;
    PipeFault fault = PipeFault::None;
    int error = 0;
};

// The one loop over a pack's records: from the file's offset on, each record is read (or
// indexed) and handed to `each`, until one cannot be read or `each` declines one. At most one
// record's picture is in memory at a time.
QpipeStop PipeEachRecord(QpackFile& file, PipePass pass, const PipeRecordVisitor& each);
