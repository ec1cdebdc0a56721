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
    shownOne_ = false;
    // Only the installed demo pack holds the built-in pictures in their order.
    if (Count() == DemoPictureCount() && PutThereByAnInstall(Path()))
        drawn_ = std::make_unique<BuiltinPictures>(cacheFolder_);
    return true;
}

SourceTake BuiltinSource::Next(Qplayer& show, int32_t width, int32_t height, Qimage& picture) {
    if (!drawn_) return PackSource::Next(show, width, height, picture);
    if (picked_ < 0) picked_ = CachePick(Index(), show.Random);
    if (picked_ < 0) return SourceTake::Pending;
    if (drawn_->TryTake(size_t(picked_), width, height, picture) == BuiltinTake::Ready) {
        picked_ = -1;
        shownOne_ = true;
        return SourceTake::Ready;
    }
    if (shownOne_) return SourceTake::Pending;
    // The very first picture: its packed record until the drawn one is ready, which then
    // serves the next picture of the show.
    shownOne_ = true;
    const int32_t standIn = picked_;
    picked_ = -1;
    return CacheReadPicture(Index(), standIn, picture) ? SourceTake::Ready : SourceTake::Pending;
}

void BuiltinSource::TakeNotes(std::vector<std::string>& lines) {
    if (drawn_) drawn_->TakeNotes(lines);
}
