// LocalCache: the loaded picture pack and the random picker that chooses among its pictures.
//
// CacheLoad reads the whole pack into memory, bringing every picture to the screen's
// format on the way (ImgToShow: ShowWidth x ShowHeight x ShowBits), so the show never
// touches the disk; choosing a picture later costs one copy. The list keeps the file's order
// and the picker's indices refer to it.
//
//   if (CacheLoad(folder + "data.dat")) {
//       CacheRestorePicks(stored); CacheSetSeed(seed);
//       CacheNextPicture(picture);   // once per picture
//       CacheGetPicks(marks); CacheFree();
//   }
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>
#include <string>

// True if at least one picture was loaded. Writes the trace line "ImgCount=<n>".
bool CacheLoad(const std::string& path);
void CacheFree();
void CacheRestorePicks(const std::string& state);
void CacheGetPicks(std::string& state);
void CacheSetSeed(uint32_t seed);
// Copies the next picked picture into `picture`; false (picture untouched) when none.
bool CacheNextPicture(Qimage& picture);
// Number of pictures in the list; 0 without one.
int32_t CacheCount();
