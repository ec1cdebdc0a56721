// PackRead: opening and scanning packs in the tools.
//
// PackOpen opens without blocking and takes regular files only, so `check` on a FIFO says so
// instead of waiting for a writer forever. PackScan reads every record and stops at the first
// damaged one. Their messages name the pack (quoted) and say why in plain words.
//
//   int records = 0;
//   std::string message;
//   if (!PackScan("data.dat", nullptr, records, message)) PackSay(stderr, message);
#pragma once

#include "framework/pack/PackFile.h"

#include <functional>
#include <string>

// Opens `pack` for reading with PipeReadRecord or PipeEachRecord; false with the reason in
// `message`.
bool PackOpen(QpackFile& file, const std::string& pack, std::string& message);

// Names the record a pass stopped at: "<pack>: record N at byte offset B: <fault>", with the
// system's reason after a read error.
std::string PackRecordFault(const std::string& pack, const QpipeStop& stop);

// Sees each sound record: its index, its start offset in bytes and its header.
using PackRecordVisitor = std::function<void(int index, int64_t offset, const QpipeHeader& header)>;

// Reads every record of `pack`, calling `each` (may be empty) for each sound one; `count`
// receives the number of sound records. False at the first damaged record, naming it with its
// offset and fault, and for a pack without records.
bool PackScan(const std::string& pack, const PackRecordVisitor& each, int& count,
              std::string& message);
