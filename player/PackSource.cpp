#include "player/PackSource.h"

#include "framework/demo/DemoPictures.h"
#include "framework/settings/PictureSource.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "player/PlayerState.h"
#include "player/ShowScreen.h"

namespace {
const char* const PackStateName = "PicRndState";
} // namespace

PackSource::~PackSource() {
    CacheFree(index_);
}

bool PackSource::Open(Qplayer& show, int32_t, int32_t) {
    const std::string state = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, PackStateName, "");
    if (!CacheLoad(index_, show.Random, path_, [&show] { return ShowInterrupted(show); })) {
        problem = index_.Problem;
        return false;
    }
    CacheRestorePicks(index_, show.Random, state);
    CacheSetSeed(index_, uint32_t(show.Sequencer.PickerSeed));
    return true;
}

SourceTake PackSource::Next(Qplayer& show, int32_t, int32_t, Qimage& picture) {
    CacheNextPicture(index_, show.Random, picture);
    return SourceTake::Ready;
}

bool PackSource::Picks(std::string& name, std::string& state) const {
    name = PackStateName;
    CacheGetPicks(index_, state);
    return true;
}

void PackSource::StorePicks() {
    if (CacheCount(index_) == 0) return;
    std::string name, state;
    Picks(name, state);
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, name, state);
}

bool BuiltinSource::Open(Qplayer& show, int32_t width, int32_t height) {
    if (!PackSource::Open(show, width, height)) return false;
    drawn_.reset();
    picked_ = -1;
    standIn_ = -1;
    shownOne_ = false;
    // Only the installed demo pack holds the built-in pictures in their order.
    if (Count() == DemoPictureCount() && PutThereByAnInstall(Path()))
        drawn_ = std::make_unique<BuiltinPictures>(cacheFolder_);
    return true;
}

SourceTake BuiltinSource::Next(Qplayer& show, int32_t width, int32_t height, Qimage& picture) {
    if (!drawn_) return PackSource::Next(show, width, height, picture);
    standIn_ = -1; // the show has moved on: what it waits for now is the next picture
    if (picked_ < 0) picked_ = CachePick(Index(), show.Random);
    if (picked_ < 0) return SourceTake::Pending;
    if (drawn_->TryTake(size_t(picked_), width, height, picture) == BuiltinTake::Ready) {
        picked_ = -1;
        shownOne_ = true;
        return SourceTake::Ready;
    }
    if (shownOne_) return SourceTake::Pending;
    // The very first picture: its packed record, until the drawn one (still asked for) is
    // ready to take its place.
    shownOne_ = true;
    const int32_t standIn = picked_;
    picked_ = -1;
    if (!CacheReadPicture(Index(), standIn, picture)) return SourceTake::Pending;
    standIn_ = standIn;
    return SourceTake::Ready;
}

bool BuiltinSource::Replacement(Qplayer&, int32_t width, int32_t height, Qimage& picture) {
    if (!drawn_ || standIn_ < 0) return false;
    if (drawn_->TryTake(size_t(standIn_), width, height, picture) != BuiltinTake::Ready)
        return false;
    standIn_ = -1;
    return true;
}

void BuiltinSource::TakeNotes(std::vector<std::string>& lines) {
    if (drawn_) drawn_->TakeNotes(lines);
}
