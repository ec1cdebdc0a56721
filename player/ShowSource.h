// ShowSource: where the show's pictures come from, the seam between the sequencer and the
// pictures, in the spirit of the presenter seam (Presenter.h).
//
// A source gives the next picture at the size asked for (the index screen's), says that none is
// ready yet, or that it has none at all; and it says which variations suit its pictures. Which
// source serves which choice of ChoosePictureSource (framework/settings/PictureSource.h):
// - FolderSource (FolderPictures.h): a photo folder (--images, "ImageFolder", xscreensaver's
//   image folder), converted in the background at the size asked for; a photo is never turned,
//   and gets a caption only when the user asks for captions on every picture;
// - PackSource (PackSource.h): the user's own pack: its pictures as they are stored (the sequencer
//   fits a pack's 640 x 480 pictures to the screen), mirrored, flipped and captioned now and then
//   as the show always has;
// - BuiltinSource (PackSource.h): the built-in pictures, drawn at the size asked for in the
//   background, the installed pack's 640 x 480 record standing in for the first until it is
//   drawn (Replacement); varied as a pack's.
// A new source (a web feed) is one more implementation and one more line in ShowSourceFor.
//
// The show makes its choice once per playback (ChoosePictures), and the choice it falls back to:
// the same choice without any folder. A source that turns out to have no picture at all (a
// folder where nothing could be converted) is replaced by the fallback between two frames
// (FollowPictures), never inside the sequencer's request for a picture.
//
//   ChoosePictures(show, options.Images);   // at the start of a playback; traces the choice
//   if (StartPictures(show)) {              // false: no picture at all (PicturesProblem says why)
//       each frame: SeqStep(show) -> TakeShowPicture(show, picture); ...; FollowPictures(show);
//       StorePicks(show);
//   }
//   StopPictures(show);
#pragma once

#include "framework/image/ImgBasic.h"
#include "framework/settings/PictureSource.h"
#include "framework/settings/SharedSettings.h"
#include "player/Sequencer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Qplayer;

enum class SourceTake { Ready, Pending, Empty };

class QshowSource {
  public:
    virtual ~QshowSource() = default;
    // Starts the source for pictures of width x height. False, with Problem() set, when it has no
    // picture at all. `show` gives the random generator, the picker's seed and the stop check.
    virtual bool Open(Qplayer& show, int32_t width, int32_t height) = 0;
    // The next picture into `picture`, at width x height or at the source's own size; never
    // waits. Empty: the source has turned out to hold no picture at all.
    virtual SourceTake Next(Qplayer& show, int32_t width, int32_t height, Qimage& picture) = 0;
    // When the picture Next gave last only stood in for one still being made (a quick version,
    // so that the show need not wait): that picture into `picture`, once it is ready, and only
    // once. False while it is not, and when the last picture stood in for none. Never waits.
    virtual bool Replacement(Qplayer&, int32_t, int32_t, Qimage&) { return false; }
    virtual QpictureSuits Suits() const = 0;
    // Moves the lines the source has for the trace into `lines`.
    virtual void TakeNotes(std::vector<std::string>&) {}
    // The settings value that keeps the picker's progress and that progress now, for the
    // watchdog's last words; false when the progress is stored as each picture is taken (a
    // folder's, shared with other shows, must be merged, never written over).
    virtual bool Picks(std::string& name, std::string& state) const = 0;
    // Stores the picker's progress for the next run.
    virtual void StorePicks() = 0;
    // Why Open found no picture, in plain words naming the file.
    const std::string& Problem() const { return problem; }

  protected:
    std::string problem;
};

// The source for a choice of ChoosePictureSource.
std::unique_ptr<QshowSource> ShowSourceFor(const PictureSource& choice);

// Chooses where the playback's pictures come from, with `imagesOption` from --images, and the
// choice to fall back to; writes the choice's lines to the trace.
void ChoosePictures(Qplayer& show, const std::string& imagesOption);
// Opens the chosen source at the screen's size; false when it has no picture at all
// (PicturesProblem says why).
bool StartPictures(Qplayer& show);
// The sequencer's next picture; false (picture untouched) while none is ready. `suits` receives
// the variations that its source suits, as the user's choices allow them (SuitsAllowed).
bool TakeShowPicture(Qplayer& show, Qimage& picture, QpictureSuits& suits);
// The picture that the last one taken stood in for, into `picture`, once it is ready; false
// (picture untouched) while it is not, or when that one stood in for none.
bool TakeReplacement(Qplayer& show, Qimage& picture);
// The variations a source suits, with the user's choices: the flips of pack pictures on or off;
// captions on pack pictures (where they suit), on every picture, or on none.
QpictureSuits SuitsAllowed(const QpictureSuits& suits, const QshowChoices& choices);
// Between frames: the source's notes to the trace, and the fallback when the source has turned
// out to hold no picture (the show ends, show.Quit, when the fallback has none either).
void FollowPictures(Qplayer& show);
// The source's progress for the watchdog; see QshowSource::Picks.
bool CurrentPicks(const Qplayer& show, std::string& name, std::string& state);
void StorePicks(Qplayer& show);
// Why the show had no picture at all; empty when it had one.
std::string PicturesProblem(const Qplayer& show);
void StopPictures(Qplayer& show);
