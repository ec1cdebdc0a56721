// PackIndex: the picture pack's index and the random picker that chooses among its pictures.
//
// CacheLoad indexes the pack: it checks every record's header as the reader does and notes
// where the record starts, without reading its picture, so neither the start-up time nor the
// memory grows with the pictures' bytes (8 bytes of index per picture). The file stays open
// until CacheFree; CacheNextPicture reads the picked record and brings it to the screen's
// format (ImgToShow: ShowWidth x ShowHeight x ShowBits). The index keeps the file's order and
// the picker's indices refer to it.
//
// The index belongs to the show (Qplayer::Cache); the picker's fresh seeds come from the show's
// generator.
//
//   if (CacheLoad(cache, random, folder + "data.dat", [&] { return StopAsked(); })) {
//       CacheRestorePicks(cache, random, stored); CacheSetSeed(cache, seed);
//       CacheNextPicture(cache, random, picture);   // once per picture
//       CacheGetPicks(cache, marks); CacheFree(cache);
//   } else if (!cache.Problem.empty()) { ...tell the user... }
#pragma once

#include "framework/image/ImgBasic.h"
#include "framework/pack/PackFile.h"
#include "player/RandomPick.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct QpackIndex {
    bool Loaded = false;
    QpackFile File;
    std::vector<int64_t> Starts; // byte offset of each picture's record, in file order
    QrndPick Picks{};
    // Why the last CacheLoad found no picture, in plain words naming the file ("\"<path>\" is
    // empty"); empty after a load that found one or that was interrupted.
    std::string Problem;
};

// True if at least one picture was found. Writes the trace line "ImgCount=<n>", and one line
// naming the record (byte offset, reason) where the indexing stopped short of the pack's end.
// `stop`, when given, is asked before each record; once it says true, the loading is
// abandoned and gives no picture.
bool CacheLoad(QpackIndex& cache, Qrandom& random, const std::string& path,
               const std::function<bool()>& stop = {});
void CacheFree(QpackIndex& cache);
void CacheRestorePicks(QpackIndex& cache, Qrandom& random, const std::string& state);
void CacheGetPicks(const QpackIndex& cache, std::string& state);
void CacheSetSeed(QpackIndex& cache, uint32_t seed);
// Reads the next picked picture into `picture`; false (picture untouched) when none. A record
// that cannot be read now (the file changed or failed under the show) is traced and the next
// pick taken instead, a few times at most.
bool CacheNextPicture(QpackIndex& cache, Qrandom& random, Qimage& picture);
// The next pick alone, an index in file order; NoValue when none.
int32_t CachePick(QpackIndex& cache, Qrandom& random);
// Reads picture `index` into `picture` as CacheNextPicture does; false (picture untouched) when
// it cannot be read now (traced).
bool CacheReadPicture(QpackIndex& cache, int32_t index, Qimage& picture);
// Number of pictures in the index; 0 without one.
int32_t CacheCount(const QpackIndex& cache);
