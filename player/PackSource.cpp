#include "player/PackSource.h"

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
