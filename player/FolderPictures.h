// FolderPictures: the show plays a photo folder instead of a pack, and the seam that hands the
// sequencer its next picture from whichever of the two the show plays.
//
// Where the pictures come from is chosen once per playback (PictureSource): a folder, the
// user's pack or the installed pack. A folder is converted in the background (PhotoFolder); the
// show's thread never waits for it. When the next photo is still being read, the sequencer keeps
// the current picture and asks again at a later frame; a photo whose file is gone is skipped
// for another. When the folder's first walk finds no picture at all, the show falls back to the
// pack the choice would have taken without the folder, with a trace line.
//
// The folder's picker is the pack's (QrndPick: every picture once before any repeats, a random
// order, never the same twice in a row) over the folder's found list, which only grows:
// a picture found later gets its mark "." as it is found, so it joins the current round. The
// found list's order depends on the walk and the conversions, so its indices mean nothing to
// the next run: the progress outlives the run as the names shown in this round instead, stored
// in "FolderRndState" as 8 hexadecimal digits for the folder's FNV-1a hash, then 8 for the hash
// of each name shown. A pack's "PicRndState" is never touched by a folder show. At the next
// start, a name found whose hash was stored is marked shown; when the round ends the stored
// names are forgotten. State stored for another folder, or damaged, is ignored.
//
//   ChoosePictures(show, options.Images);        // at the start of a playback; traces the choice
//   if (StartPictures(show)) {                   // false: no pack to show (show.Cache.Problem)
//       each frame: TraceFolderNotes(show); ... PreparePicture -> TakeShowPicture(show, picture)
//       StorePicks(show);
//   }
//   StopPictures(show);
#pragma once

#include "framework/image/ImgBasic.h"
#include "framework/photo/PhotoFolder.h"
#include "player/RandomPick.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

struct QfolderPictures {
    std::unique_ptr<PhotoFolder> Photos; // null unless the show plays a folder
    std::string Folder;
    QrndPick Picks{};
    // Hashes of names an earlier run showed in this round and not yet found in this one.
    std::unordered_set<uint32_t> ShownBefore;
    int32_t Waiting = -1; // the picked picture being read from the cache; -1 when none
};

enum class FolderTake { Ready, Pending, Empty };

// Starts the folder's conversion, with the picker's progress from `state` ("FolderRndState")
// and its seed.
void FolderOpen(QfolderPictures& pictures, const PhotoFolderOptions& options,
                const std::string& state, uint32_t seed, Qrandom& random);
// Stops the conversion (within PhotoStopWaitMs) and forgets the folder.
void FolderClose(QfolderPictures& pictures);
// The next picked picture into `picture` when it is ready; Empty once the folder's first walk
// found no picture. Never waits.
FolderTake FolderNextPicture(QfolderPictures& pictures, Qrandom& random, Qimage& picture);
// The picker's progress, as stored in "FolderRndState".
std::string FolderGetState(const QfolderPictures& pictures);
// The name's hash in that state: 32-bit FNV-1a.
uint32_t FolderNameHash(const std::string& name);

struct Qplayer;

// Chooses where the playback's pictures come from, with `imagesOption` from --images, and
// writes the choice's lines to the trace.
void ChoosePictures(Qplayer& show, const std::string& imagesOption);
// Opens the chosen pictures; false when the pack has none (show.Cache.Problem says why).
bool StartPictures(Qplayer& show);
// The sequencer's next picture; false (picture untouched) while a folder's next photo is not
// ready yet, or when a folder found nothing and its pack could not be loaded (the show then
// ends: show.Quit).
bool TakeShowPicture(Qplayer& show, Qimage& picture);
// Moves the folder's notes into the trace; nothing for a pack.
void TraceFolderNotes(Qplayer& show);
// The settings value that keeps the picker's progress, and that progress now.
void CurrentPicks(const Qplayer& show, std::string& name, std::string& state);
// Stores the picker's progress for the next run.
void StorePicks(const Qplayer& show);
void StopPictures(Qplayer& show);
