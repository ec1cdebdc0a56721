// FolderPictures: the show plays a photo folder instead of a pack.
//
// A folder is listed and converted in the background (PhotoFolder); the show's thread never
// waits for it. The picker picks a few pictures ahead (FolderAhead, once the folder's first walk
// is done; one before) and names them to the folder, which converts just those, so that the next
// picture is ready when it is due while the rest of the folder costs nothing. When the next photo
// is still being read, the sequencer keeps the current picture and asks again at a later frame; a
// photo that cannot be shown (its file gone, no picture, a near-duplicate) is skipped for another.
// When, after the folder's first walk, no picture of it can be shown at all, the source says so
// (SourceTake::Empty), and the show falls back to the pack the choice would have taken without
// the folder (ShowSource.h).
//
// The folder's picker is the pack's (QrndPick: every picture once before any repeats, a random
// order, never the same twice in a row) over the folder's list of found files, which only grows:
// a picture found later gets its mark "." as it is found, so it joins the current round. The
// found list's order depends on the walk, so its indices mean nothing to
// the next run: the progress outlives the run as the names shown in this round instead, stored
// in "FolderRndState" as 16 hexadecimal digits for the 64-bit FNV-1a hash of the folder's path,
// 8 for the round's number, then 16 for the hash of each name shown. A pack's "PicRndState" is
// never touched by a folder show. A name found whose hash was stored is marked shown; a round
// that ends starts the next number, and the stored names are forgotten. State stored for another
// folder, in an older form, or damaged, is ignored.
//
// Several shows of one folder (one per monitor) share that state: each picture a show takes is
// claimed in it, in one step under the settings lock that also takes in what the other shows
// have shown meanwhile (FolderClaim). A picture another show took first is not shown again; a
// newer round one of them began is joined. So the shows together show each picture once per
// round, and two monitors starting together start with different pictures. The show's thread
// never waits long for the settings lock: while another program holds it, a picture is shown
// unclaimed, and what this show has shown is merged into the state at its next claim or at its
// end.
//
//   FolderSource photos(options);            // the show's source (ShowSourceFor)
//   photos.Open(show, width, height);
//   each frame: photos.Next(show, width, height, picture) -> Ready, Pending or Empty
#pragma once

#include "framework/image/ImgBasic.h"
#include "framework/photo/PhotoFolder.h"
#include "player/RandomPick.h"
#include "player/ShowSource.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct QfolderPictures {
    std::unique_ptr<PhotoFolder> Photos; // null unless the show plays a folder
    std::string Folder;
    QrndPick Picks{};
    uint32_t Round = 0;                           // the round's number in the shared state
    std::vector<uint64_t> Hashes;                 // of the found pictures' names, by index
    std::unordered_map<uint64_t, size_t> IndexOf; // of each found name's hash
    // Hashes of names shown in this round (by an earlier run or another show) not found yet.
    std::unordered_set<uint64_t> ShownBefore;
    // Picked, not shown yet, in the order they are to be shown: prepared ahead by the folder,
    // the first is the one being taken. Marked shown in the picker, not in the stored state.
    std::deque<size_t> Ahead;
    int32_t Shown = -1; // the picture last handed to the show; -1 when none
};

enum class FolderTake { Ready, Pending, Empty };

// Starts the folder's conversion, with the picker's progress from `state` ("FolderRndState")
// and its seed.
void FolderOpen(QfolderPictures& pictures, const PhotoFolderOptions& options,
                const std::string& state, uint32_t seed, Qrandom& random);
// Stops the conversion (within PhotoStopWaitMs) and forgets the folder.
void FolderClose(QfolderPictures& pictures);
// Asked whether the picked picture `index`, ready, may be shown; false when another show took it.
using FolderClaimer = std::function<bool(size_t index)>;
// The next picked picture into `picture` when it is ready and `claim` lets it be shown (a picture
// not let through is dropped for another pick); Empty once, after the folder's first walk, none
// of its pictures can be shown. Never waits.
FolderTake FolderNextPicture(QfolderPictures& pictures, Qrandom& random, Qimage& picture,
                             const FolderClaimer& claim);
// The picker's progress, as stored in "FolderRndState".
std::string FolderGetState(const QfolderPictures& pictures);
// Takes in the progress of other shows from `stored` (the shared state as it is now) and gives
// the state to store in its place: this show's progress added to theirs.
std::string FolderMerge(QfolderPictures& pictures, const std::string& stored);
// As FolderMerge, with picture `index` (ready to be shown) claimed in the state; false (and the
// state merged without it) when `stored` shows that another show has taken it in this round.
bool FolderClaim(QfolderPictures& pictures, size_t index, const std::string& stored,
                 std::string& merged);
// The hash of a name (and of the folder) in that state: 64-bit FNV-1a.
uint64_t FolderNameHash(const std::string& name);

// A photo folder as the show's source of pictures (ShowSource.h): converted at the size asked
// for, covering it or whole as "FitWholePhoto" says; asked for another size (the window was
// resized), it starts again at that size, its progress kept in the shared state. Its pictures
// are never turned and suit no caption; each ready one is claimed in the settings (FolderClaim)
// before it is shown.
class FolderSource : public QshowSource {
  public:
    // `options`: the folder, the cache and the steps; the frame is the size asked for.
    explicit FolderSource(const PhotoFolderOptions& options) : options_(options) {}
    ~FolderSource() override;

    bool Open(Qplayer& show, int32_t width, int32_t height) override;
    SourceTake Next(Qplayer& show, int32_t width, int32_t height, Qimage& picture) override;
    QpictureSuits Suits() const override { return {false, false}; }
    void TakeNotes(std::vector<std::string>& lines) override;
    bool Picks(std::string&, std::string&) const override { return false; }
    void StorePicks() override;

    // The folder's pictures, for a look at the converter (benchmarks).
    const QfolderPictures& Pictures() const { return pictures_; }

  private:
    // Merges this show's progress into the stored state, waiting at most `lockWaitMs` for the
    // settings lock (RegLockWaitForever: as long as it takes).
    void Merge(int32_t lockWaitMs);

    PhotoFolderOptions options_;
    QfolderPictures pictures_;
};
