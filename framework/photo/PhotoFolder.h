// PhotoFolder: the show plays a folder of photos directly, converted in the background.
//
// A PhotoFolder walks its folder recursively (FolderWalk) on a thread of its own at the lowest
// priority and lists every file that may be a picture: the walk only looks at names and file
// details, so a folder of any size is listed within moments, and Count() and Name() tell the
// show what has been found so far. The list only grows: indices stay valid. The show picks among
// the listed files and names the pictures it will take next (Prepare, and TryTake for the one it
// wants now); only those are converted into the show's picture of them at the frame asked for
// (PhotoConvert: the output's size, covering it or whole, then the flow steps) and kept in the
// picture cache (PhotoCache), so that a later start finds them there at once; a picture already in
// the cache costs nothing but a look at its entry. Once they are ready the converter rests until
// the show names others: the show needs one picture a minute or so, and a screen saver that
// converted a whole folder at each start would keep a core busy for minutes each time. The cache
// only saves work: a picture that cannot be kept there (a read-only or full disk, no home folder)
// is shown all the same, converted again when the show asks for it. Pictures live on disk, not in
// memory: the memory held is one picture being converted, one being handed over, and a few
// dozen bytes per file found, whatever the size of the folder.
//
// A listed file that turns out not to be a picture, or to be near-identical to a picture
// prepared before in this run (the same wallpaper at several sizes), is dropped: Gone for the
// show, with a note for the trace; files that cannot be pictures at all (FIFOs, empty files) are
// not listed, each with a note. After each walk the folder is walked again every
// `rescanSeconds`; files added or changed meanwhile join the list then, and listed files that it
// no longer finds are gone.
//
// The show's thread never waits for the converter. It asks for a picture with TryTake, which
// answers at once: Ready with the picture filled in, Pending while it is converted or a second
// background thread reads it from the cache (ask again at a later frame; a damaged cache entry
// is converted again meanwhile), or Gone when it cannot be shown. A deleted photo is Gone as soon
// as it is asked for, and its cache entry is removed: a user deletes a photo so that it is not
// shown. The notes for the trace are handed to the show's thread (TakeNotes), which writes them:
// the trace is not safe to write from other threads.
//
// Stopping: the destructor asks both threads to stop and waits for them at most PhotoStopWaitMs.
// A decode in progress is cut short between strips of rows; the few steps that cannot be cut (a
// file's header, a picture that must be turned, read whole) keep running on a detached thread
// that owns everything it touches, so the show may end its process at once without waiting for
// them. libvips is started once by the constructor, on the calling thread, before either thread.
//
// How the show uses it (a picker that shows every picture once before any repeats chooses
// among the indices 0 .. Count() - 1, a few picks ahead, and remembers names across restarts):
//
//   PhotoFolderOptions options;
//   options.folder = "/home/me/Pictures";
//   options.frame = {1920, 1080};
//   PhotoFolder photos(options);
//   ...at each frame:
//   std::vector<std::string> notes;
//   photos.TakeNotes(notes);
//   for (const std::string& line : notes) TraceLine(line);
//   if (photos.FirstWalkDone() && nothingLeftToShow) fallBackToThePack();
//   if (needPicture && photos.Count() > 0) {
//       picker.FillAhead(photos.Count());                // a new index joins the next round
//       photos.Prepare(picker.Ahead());                  // converted in this order, then rest
//       const size_t next = picker.Ahead().front();
//       switch (photos.TryTake(next, picture)) {
//       case PhotoTake::Ready: show(picture); picker.Pop(); needPicture = false; break;
//       case PhotoTake::Pending: break;                   // ask again next frame
//       case PhotoTake::Gone: picker.Pop(); break;        // photos.Name(next) for the trace
//       }
//   }
#pragma once

#include "framework/image/ImgBasic.h"
#include "framework/photo/PhotoCache.h"
#include "framework/photo/PhotoSteps.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t PhotoStopWaitMs = 150; // the destructor's wait for its threads, at most

struct PhotoFolderOptions {
    std::string folder;
    PhotoFrame frame; // the output's size, and whether photos are shown whole
    std::string cacheFolder = PhotoCacheFolder();
    int64_t cacheLimit = PhotoCacheDefaultLimit; // bytes
    PhotoSteps steps = PhotoSteps::All();
    int32_t rescanSeconds = 60; // between the end of one walk and the next
};

enum class PhotoTake { Ready, Pending, Gone };

// Notes waiting for TakeNotes, at most; beyond that they are counted, and one line says how many
// were left out.
constexpr size_t PhotoMaxNotes = 10000;

class PhotoFolder {
  public:
    explicit PhotoFolder(const PhotoFolderOptions& options);
    ~PhotoFolder();
    PhotoFolder(const PhotoFolder&) = delete;
    PhotoFolder& operator=(const PhotoFolder&) = delete;

    // Files listed so far; the list only grows.
    size_t Count();
    // The file of picture `index` (below Count()).
    std::string Name(size_t index);
    // True once the folder has been walked through once: every file in it is listed, and a
    // Count() of 0 means that it holds no picture that can be shown.
    bool FirstWalkDone();
    // The listed pictures known not to be shown (Gone), in ascending order.
    std::vector<size_t> Dropped();

    // The pictures the show will take next, in order (at most a few): each is converted (or
    // found in the cache) in that order after the one asked for with TryTake, replacing the
    // pictures named before. Never waits.
    void Prepare(const std::vector<size_t>& next);
    // Never waits; see above. `picture` (a cleared or allocated record) receives the frame's
    // width x height x 8 grey pixels with the grey palette when Ready.
    PhotoTake TryTake(size_t index, Qimage& picture);

    // Moves the notes for the trace into `lines`, oldest first.
    void TakeNotes(std::vector<std::string>& lines);

    struct State;

  private:
    std::shared_ptr<State> state_;
};
