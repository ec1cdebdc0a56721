/*
 * Chooses the source of the show's pictures, hands its pictures to the sequencer and swaps in the
 * fallback when it proves empty. ChoosePictures fills show.Choice and show.Fallback, and
 * StartPictures opens the source for the choice. TakeShowPicture only records in show.SourceEmpty
 * that nothing will come; FollowPictures acts on it later, between frames, so a source is never
 * destroyed inside its own call.
 */
#include "player/ShowSource.h"

#include "framework/photo/PhotoCache.h"
#include "framework/runtime/Trace.h"
#include "player/FolderPictures.h"
#include "player/PackSource.h"
#include "player/PlayerState.h"

// The folder test comes first, then the user's pack; every other origin gets the built-in
// pictures.
std::unique_ptr<QshowSource> ShowSourceFor(const PictureSource& choice) {
    if (choice.IsFolder()) {
        PhotoFolderOptions options;
        options.folder = choice.path;
        return std::make_unique<FolderSource>(options);
    }
    if (choice.origin == PictureOrigin::UserPack) return std::make_unique<PackSource>(choice.path);
    return std::make_unique<BuiltinSource>(choice.path, PhotoCacheFolder() + "/builtin");
}

QpictureSuits SuitsAllowed(const QpictureSuits& suits, const QshowChoices& choices) {
    QpictureSuits allowed;
    allowed.Turn = suits.Turn && choices.PackFlips;
    // A source that does not suit captions still gets them under EveryPicture, but not under
    // PackPictures.
    allowed.Caption = choices.Captions == CaptionChoice::EveryPicture ||
                      (choices.Captions == CaptionChoice::PackPictures && suits.Caption);
    return allowed;
}

void ChoosePictures(Qplayer& show, const std::string& imagesOption) {
    PictureSourceInputs inputs = CurrentPictureSourceInputs(imagesOption);
    show.Choice = ChoosePictureSource(inputs);
    for (const std::string& line : show.Choice.trace)
        TraceLine(line);
    // The pack to fall back to is the one the choice takes without any folder.
    inputs.imagesOption.clear();
    inputs.settingsFolder.clear();
    inputs.xscreensaverText.clear();
    // With the folder inputs cleared, the same choice runs again; a choice that is no folder is
    // its own fallback.
    show.Fallback = show.Choice.IsFolder() ? ChoosePictureSource(inputs) : show.Choice;
    // The installed pack is the data folder's, as the show has always read it.
    for (PictureSource* choice : {&show.Choice, &show.Fallback})
        if (choice->origin == PictureOrigin::InstalledPack)
            choice->path = show.DataFolder + "data.dat";
}

bool StartPictures(Qplayer& show) {
    // A flag left from the previous source would make TakeShowPicture refuse the new one.
    show.SourceEmpty = false;
    show.Source = ShowSourceFor(show.Choice);
    // The size comes from the index screen, so OpenScreen must have succeeded before.
    return show.Source->Open(show, show.Screen.Width, show.Screen.Height);
}

bool TakeShowPicture(Qplayer& show, Qimage& picture, QpictureSuits& suits) {
    // Once a source has reported Empty, it is not asked again until StartPictures opens another.
    if (!show.Source || show.SourceEmpty) return false;
    const SourceTake take = show.Source->Next(show, show.Screen.Width, show.Screen.Height, picture);
    show.SourceEmpty = take == SourceTake::Empty;
    if (take != SourceTake::Ready) return false;
    suits = SuitsAllowed(show.Source->Suits(), show.Choices);
    return true;
}

bool TakeReplacement(Qplayer& show, Qimage& picture) {
    return show.Source && !show.SourceEmpty &&
           show.Source->Replacement(show, show.Screen.Width, show.Screen.Height, picture);
}

namespace {

void TraceNotes(Qplayer& show) {
    std::vector<std::string> notes;
    show.Source->TakeNotes(notes);
    for (const std::string& line : notes)
        TraceLine(line);
}

} // namespace

void FollowPictures(Qplayer& show) {
    if (!show.Source) return;
    // Notes are fetched before StartPictures replaces the source, which would take them with it.
    TraceNotes(show);
    if (!show.SourceEmpty) return;
    TraceLine("No picture found in the folder \"" + show.Choice.path + "\"; the pack \"" +
              show.Fallback.path + "\" instead");
    // The message above needs the old path, so the choice is overwritten only after it.
    show.Choice = show.Fallback;
    if (!StartPictures(show)) show.Quit = true;
}

bool CurrentPicks(const Qplayer& show, std::string& name, std::string& state) {
    return show.Source && show.Source->Picks(name, state);
}

void StorePicks(Qplayer& show) {
    if (show.Source) show.Source->StorePicks();
}

// Returns a copy, so the text stays valid after StopPictures destroys the source.
std::string PicturesProblem(const Qplayer& show) {
    return show.Source ? show.Source->Problem() : "";
}

void StopPictures(Qplayer& show) {
    if (show.Source) TraceNotes(show);
    show.Source.reset();
}
