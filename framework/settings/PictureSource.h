// PictureSource: where the show's pictures come from. The first choice that works wins:
//   1. the player's option "--images DIR";
//   2. the folder chosen in the dialog, "ImageFolder";
//   3. xscreensaver's image folder ("imageDirectory", "~" meaning the home folder), when
//      "chooseRandomImages" is on in the user's ~/.xscreensaver;
//   4. the user's own pack, $XDG_DATA_HOME/vorlatic-effect/data.dat, when it exists and is
//      not the pack an install put there (a per-user install's data folder is that folder;
//      the install records the checksum of its pack beside it, in data.dat.sha256);
//   5. the installed pack.
// A folder works when it holds at least one file that could be a picture: a readable, non-empty
// regular file with a picture's file name extension, anywhere below it (the search stops at the
// first). A folder that is missing, unreadable or without one falls back to the next choice,
// and a trace line names it and says why.
//
// ChoosePictureSource is a function of its inputs and of the file system alone, so that tests
// can set every input; CurrentPictureSourceInputs gathers them from the settings, the
// environment and ~/.xscreensaver (which it reads, never writes).
//
//   const PictureSource source = ChoosePictureSource(CurrentPictureSourceInputs(imagesOption));
//   for (const std::string& line : source.trace) TraceLine(line);
//   if (source.IsFolder()) ... play the folder source.path ... else ... load the pack ...
#pragma once

#include <string>
#include <vector>

// Which of the choices above was taken.
enum class PictureOrigin { Option, Settings, XScreenSaver, UserPack, InstalledPack };

struct PictureSourceInputs {
    std::string imagesOption;      // the folder of "--images"; empty when not given
    std::string settingsFolder;    // "ImageFolder"; empty when unset
    std::string xscreensaverText;  // the user's ~/.xscreensaver; empty when there is none
    std::string xscreensaverError; // why that file could not be read; empty when it could
    std::string home;              // what "~" in xscreensaver's folder stands for
    std::string userPack;          // the user's own pack file
    std::string installedPack;     // the installed pack file
};

struct PictureSource {
    PictureOrigin origin = PictureOrigin::InstalledPack;
    std::string path;               // the folder or the pack file
    std::vector<std::string> trace; // why earlier choices fell through, then the choice
    bool IsFolder() const {
        return origin == PictureOrigin::Option || origin == PictureOrigin::Settings ||
               origin == PictureOrigin::XScreenSaver;
    }
};

PictureSource ChoosePictureSource(const PictureSourceInputs& inputs);
// Whether the pack at `path` is one an install put there: the install records its checksum
// beside it (`path`.sha256), and a pack of the user's that replaced it no longer has that
// checksum.
bool PutThereByAnInstall(const std::string& path);
// Why the show cannot take its pictures from `folder` ("the folder does not exist", ...); empty
// when it can.
std::string PictureFolderProblem(const std::string& folder);

// The inputs as they stand now, with `imagesOption` from the player's command line: the
// settings value, ~/.xscreensaver, $HOME, $XDG_DATA_HOME (a relative one is ignored, as the
// base directory rules say) and the data folder's "data.dat".
PictureSourceInputs CurrentPictureSourceInputs(const std::string& imagesOption);
