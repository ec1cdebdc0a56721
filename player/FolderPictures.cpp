#include "player/FolderPictures.h"

#include "framework/runtime/Trace.h"
#include "framework/settings/PictureSource.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "player/PackIndex.h"
#include "player/PlayerState.h"
#include "player/ShowScreen.h"

#include <cstdio>
#include <vector>

namespace {

// Picks tried in one frame when photos turn out gone: enough to step over a few, few enough
// that a folder emptied under the show costs little per frame.
constexpr int MaxGoneTries = 4;
constexpr size_t HashDigits = 8;

std::string HashText(uint32_t hash) {
    char text[HashDigits + 1];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

// The hashes in a stored state, folder first; empty when the text is not such a state.
std::vector<uint32_t> ParseHashes(const std::string& state) {
    std::vector<uint32_t> hashes;
    if (state.empty() || state.size() % HashDigits != 0) return {};
    for (size_t at = 0; at < state.size(); at += HashDigits) {
        uint32_t hash = 0;
        for (size_t i = at; i < at + HashDigits; ++i) {
            const char c = state[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0) return {};
            hash = hash * 16 + uint32_t(digit);
        }
        hashes.push_back(hash);
    }
    return hashes;
}

// Gives the pictures found since the last look their marks.
void MarkFound(QfolderPictures& pictures) {
    std::string& marks = pictures.Picks.Marks;
    for (size_t index = marks.size(); index < pictures.Photos->Count(); ++index) {
        const auto shown = pictures.ShownBefore.find(FolderNameHash(pictures.Photos->Name(index)));
        marks += shown != pictures.ShownBefore.end() ? 'X' : '.';
        if (shown != pictures.ShownBefore.end()) pictures.ShownBefore.erase(shown);
    }
}

std::string PackFile(const Qplayer& show) {
    return show.PackFile.empty() ? show.DataFolder + "data.dat" : show.PackFile;
}

bool StartPack(Qplayer& show) {
    std::string state = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "");
    if (!CacheLoad(show.Cache, show.Random, PackFile(show),
                   [&show] { return ShowInterrupted(show); }))
        return false;
    CacheRestorePicks(show.Cache, show.Random, state);
    CacheSetSeed(show.Cache, uint32_t(show.Sequencer.PickerSeed));
    return true;
}

} // namespace

uint32_t FolderNameHash(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

void FolderOpen(QfolderPictures& pictures, const PhotoFolderOptions& options,
                const std::string& state, uint32_t seed, Qrandom& random) {
    FolderClose(pictures);
    pictures.Folder = options.folder;
    RndPickInit(pictures.Picks, 0, random);
    RndPickSetSeed(pictures.Picks, seed);
    const std::vector<uint32_t> hashes = ParseHashes(state);
    if (!hashes.empty() && hashes[0] == FolderNameHash(options.folder))
        pictures.ShownBefore.insert(hashes.begin() + 1, hashes.end());
    pictures.Photos = std::make_unique<PhotoFolder>(options);
}

void FolderClose(QfolderPictures& pictures) {
    pictures.Photos.reset();
    pictures.Folder.clear();
    RndPickClear(pictures.Picks);
    pictures.Picks.Last = -1;
    pictures.ShownBefore.clear();
    pictures.Waiting = -1;
}

FolderTake FolderNextPicture(QfolderPictures& pictures, Qrandom& random, Qimage& picture) {
    PhotoFolder& photos = *pictures.Photos;
    // Asked before the count, so that a walk ending in between cannot look empty.
    const bool walked = photos.FirstWalkDone();
    MarkFound(pictures);
    if (pictures.Picks.Marks.empty()) return walked ? FolderTake::Empty : FolderTake::Pending;
    for (int tries = 0; tries < MaxGoneTries; ++tries) {
        if (pictures.Waiting < 0 && pictures.Picks.Marks.find('.') == std::string::npos) {
            // Every picture found so far was shown: while the walk may still find unshown ones,
            // the current picture holds on rather than a new round starting too soon.
            if (!walked) return FolderTake::Pending;
            // A new round forgets what an earlier run showed: those pictures are due again.
            pictures.ShownBefore.clear();
        }
        if (pictures.Waiting < 0) {
            pictures.Waiting = RndPickNext(pictures.Picks, random);
        }
        QownedImage taken;
        const PhotoTake take = photos.TryTake(size_t(pictures.Waiting), taken.img);
        if (take == PhotoTake::Pending) return FolderTake::Pending;
        const std::string name = photos.Name(size_t(pictures.Waiting));
        pictures.Waiting = -1;
        if (take == PhotoTake::Gone) {
            TraceLine("Photo \"" + name + "\" is gone; another one instead");
            continue;
        }
        ImgCopy(taken.img, picture);
        TraceLine("Photo \"" + name + "\"");
        return FolderTake::Ready;
    }
    return FolderTake::Pending;
}

std::string FolderGetState(const QfolderPictures& pictures) {
    if (!pictures.Photos) return "";
    std::string state = HashText(FolderNameHash(pictures.Folder));
    const std::string& marks = pictures.Picks.Marks;
    for (size_t index = 0; index < marks.size(); ++index)
        if (marks[index] == 'X') state += HashText(FolderNameHash(pictures.Photos->Name(index)));
    // Shown by an earlier run and not found yet in this one: still shown in this round.
    for (const uint32_t hash : pictures.ShownBefore)
        state += HashText(hash);
    return state;
}

void ChoosePictures(Qplayer& show, const std::string& imagesOption) {
    PictureSourceInputs inputs = CurrentPictureSourceInputs(imagesOption);
    const PictureSource source = ChoosePictureSource(inputs);
    for (const std::string& line : source.trace)
        TraceLine(line);
    show.ImageFolder = source.IsFolder() ? source.path : "";
    PictureSource pack = source;
    if (source.IsFolder()) {
        // The pack to fall back to is the one the choice takes without any folder.
        inputs.imagesOption.clear();
        inputs.settingsFolder.clear();
        inputs.xscreensaverText.clear();
        pack = ChoosePictureSource(inputs);
    }
    // The installed pack is the data folder's, as the show has always read it.
    show.PackFile = pack.origin == PictureOrigin::InstalledPack ? "" : pack.path;
}

bool StartPictures(Qplayer& show) {
    if (show.ImageFolder.empty()) return StartPack(show);
    PhotoFolderOptions options;
    options.folder = show.ImageFolder;
    FolderOpen(show.Folder, options,
               RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "FolderRndState", ""),
               uint32_t(show.Sequencer.PickerSeed), show.Random);
    return true;
}

bool TakeShowPicture(Qplayer& show, Qimage& picture) {
    if (!show.Folder.Photos) {
        CacheNextPicture(show.Cache, show.Random, picture);
        return true;
    }
    const FolderTake take = FolderNextPicture(show.Folder, show.Random, picture);
    if (take != FolderTake::Empty) return take == FolderTake::Ready;
    TraceFolderNotes(show);
    TraceLine("No picture found in the folder \"" + show.Folder.Folder + "\"; the pack \"" +
              PackFile(show) + "\" instead");
    FolderClose(show.Folder);
    if (StartPack(show)) return TakeShowPicture(show, picture);
    show.Quit = true;
    return false;
}

void TraceFolderNotes(Qplayer& show) {
    if (!show.Folder.Photos) return;
    std::vector<std::string> notes;
    show.Folder.Photos->TakeNotes(notes);
    for (const std::string& line : notes)
        TraceLine(line);
}

void CurrentPicks(const Qplayer& show, std::string& name, std::string& state) {
    if (show.Folder.Photos) {
        name = "FolderRndState";
        state = FolderGetState(show.Folder);
    } else {
        name = "PicRndState";
        CacheGetPicks(show.Cache, state);
    }
}

void StorePicks(const Qplayer& show) {
    if (!show.Folder.Photos && CacheCount(show.Cache) == 0) return;
    std::string name, state;
    CurrentPicks(show, name, state);
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, name, state);
}

void StopPictures(Qplayer& show) {
    TraceFolderNotes(show);
    FolderClose(show.Folder);
    CacheFree(show.Cache);
}
