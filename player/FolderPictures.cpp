#include "player/FolderPictures.h"

#include "framework/runtime/Trace.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "player/PlayerState.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Picks tried in one frame when photos turn out gone: enough to step over a few, few enough
// that a folder emptied under the show costs little per frame.
constexpr int MaxGoneTries = 4;
constexpr size_t HashDigits = 16;
constexpr size_t RoundDigits = 8;
// Picks prepared ahead of the show: the next picture and two more, so that a pick that turns out
// not to be shown (gone, no picture, a near-duplicate, shown by another show) has a successor
// ready.
constexpr size_t FolderAhead = 3;
const char* const FolderStateName = "FolderRndState";
// How long the show's thread waits for the settings lock to claim a picture or store its
// progress, in milliseconds: enough for another show's claim (a read, a write, an fsync), short
// enough that the flow goes on when another program holds the lock. A picture not claimed then
// is shown all the same, and this show's progress is merged at the next claim or at the end.
constexpr int32_t FolderLockWaitMs = 20;

std::string Hex(uint64_t value, size_t digits) {
    char text[HashDigits + 1];
    std::snprintf(text, sizeof text, "%0*llx", int(digits), static_cast<unsigned long long>(value));
    return text;
}

// The `digits` lowercase hexadecimal digits at `at`; false when they are not.
bool ReadHex(const std::string& text, size_t at, size_t digits, uint64_t& value) {
    value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + uint64_t(digit);
    }
    return true;
}

// A stored state of the folder: its round and the hashes of the names shown in it.
struct StoredRound {
    uint32_t round = 0;
    std::vector<uint64_t> names;
};

// False when the text is not a state of `folder` (another folder's, an older form, damaged).
bool ParseState(const std::string& state, const std::string& folder, StoredRound& stored) {
    constexpr size_t Head = HashDigits + RoundDigits;
    if (state.size() < Head || (state.size() - Head) % HashDigits != 0) return false;
    uint64_t folderHash = 0, round = 0;
    if (!ReadHex(state, 0, HashDigits, folderHash) || folderHash != FolderNameHash(folder) ||
        !ReadHex(state, HashDigits, RoundDigits, round))
        return false;
    stored.round = uint32_t(round);
    for (size_t at = Head; at < state.size(); at += HashDigits) {
        uint64_t hash = 0;
        if (!ReadHex(state, at, HashDigits, hash)) return false;
        stored.names.push_back(hash);
    }
    return true;
}

// Marks the name of `hash` shown in this round: found, or to be marked once found.
void MarkShown(QfolderPictures& pictures, uint64_t hash) {
    const auto found = pictures.IndexOf.find(hash);
    if (found != pictures.IndexOf.end())
        pictures.Picks.Marks[found->second] = 'X';
    else
        pictures.ShownBefore.insert(hash);
}

// Takes in a stored round: the same round's names join this show's; a newer round (another show
// finished the last one first) replaces this show's; an older one has nothing to add.
void TakeIn(QfolderPictures& pictures, const StoredRound& stored) {
    if (stored.round != pictures.Round) {
        if (int32_t(stored.round - pictures.Round) < 0) return;
        pictures.Round = stored.round;
        std::fill(pictures.Picks.Marks.begin(), pictures.Picks.Marks.end(), '.');
        pictures.ShownBefore.clear();
        // The picks ahead are still this show's next pictures.
        for (const size_t index : pictures.Ahead)
            pictures.Picks.Marks[index] = 'X';
    }
    for (const uint64_t hash : stored.names)
        MarkShown(pictures, hash);
    // Picks ahead that another show has shown meanwhile are not shown here too.
    const std::unordered_set<uint64_t> shown(stored.names.begin(), stored.names.end());
    std::erase_if(pictures.Ahead,
                  [&](size_t index) { return shown.count(pictures.Hashes[index]) > 0; });
}

// Starts a new round: what was shown before is due again, but for the pictures known not to
// be shown.
void NewRound(QfolderPictures& pictures, Qrandom& random) {
    pictures.ShownBefore.clear();
    ++pictures.Round;
    RndPickReset(pictures.Picks, random);
    for (const size_t index : pictures.Photos->Dropped())
        if (index < pictures.Picks.Marks.size()) pictures.Picks.Marks[index] = 'X';
}

bool AnyDue(const QfolderPictures& pictures) {
    return pictures.Picks.Marks.find('.') != std::string::npos;
}

// Picks ahead: one while the walk is still listing (a choice among the few found so far would
// be hardly one), FolderAhead once it is done. False when there is nothing to take: every
// picture found so far was shown while the walk may still find unshown ones (the current
// picture holds on rather than a new round starting too soon), or none can be shown at all.
bool FillAhead(QfolderPictures& pictures, Qrandom& random, bool walked) {
    const size_t depth = walked ? FolderAhead : 1;
    while (pictures.Ahead.size() < depth) {
        if (!AnyDue(pictures)) {
            if (!pictures.Ahead.empty()) break; // the round's last picks are under way
            if (!walked) return false;
            NewRound(pictures, random);
            if (!AnyDue(pictures)) return false;
        }
        pictures.Ahead.push_back(size_t(RndPickNext(pictures.Picks, random)));
    }
    return true;
}

// Gives the pictures found since the last look their hashes and marks.
void MarkFound(QfolderPictures& pictures) {
    std::string& marks = pictures.Picks.Marks;
    for (size_t index = marks.size(); index < pictures.Photos->Count(); ++index) {
        const uint64_t hash = FolderNameHash(pictures.Photos->Name(index));
        pictures.Hashes.push_back(hash);
        pictures.IndexOf.emplace(hash, index);
        marks += pictures.ShownBefore.erase(hash) > 0 ? 'X' : '.';
    }
}

} // namespace

uint64_t FolderNameHash(const std::string& name) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name)
        hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    return hash;
}

void FolderOpen(QfolderPictures& pictures, const PhotoFolderOptions& options,
                const std::string& state, uint32_t seed, Qrandom& random) {
    FolderClose(pictures);
    pictures.Folder = options.folder;
    RndPickInit(pictures.Picks, 0, random);
    RndPickSetSeed(pictures.Picks, seed);
    StoredRound stored;
    if (ParseState(state, pictures.Folder, stored)) {
        pictures.Round = stored.round;
        TakeIn(pictures, stored);
    }
    pictures.Photos = std::make_unique<PhotoFolder>(options);
}

void FolderClose(QfolderPictures& pictures) {
    pictures.Photos.reset();
    pictures.Folder.clear();
    RndPickClear(pictures.Picks);
    pictures.Picks.Last = -1;
    pictures.Round = 0;
    pictures.Hashes.clear();
    pictures.IndexOf.clear();
    pictures.ShownBefore.clear();
    pictures.Ahead.clear();
    pictures.Shown = -1;
}

FolderTake FolderNextPicture(QfolderPictures& pictures, Qrandom& random, Qimage& picture,
                             const FolderClaimer& claim) {
    PhotoFolder& photos = *pictures.Photos;
    // Asked before the count, so that a walk ending in between cannot look empty.
    const bool walked = photos.FirstWalkDone();
    MarkFound(pictures);
    for (int tries = 0; tries < MaxGoneTries; ++tries) {
        if (!FillAhead(pictures, random, walked))
            return walked ? FolderTake::Empty : FolderTake::Pending;
        photos.Prepare(std::vector<size_t>(pictures.Ahead.begin(), pictures.Ahead.end()));
        const size_t index = pictures.Ahead.front();
        QownedImage taken;
        const PhotoTake take = photos.TryTake(index, taken.img);
        if (take == PhotoTake::Pending) return FolderTake::Pending;
        pictures.Ahead.pop_front();
        const std::string name = photos.Name(index);
        if (take == PhotoTake::Gone) {
            TraceLine("Photo \"" + name + "\" cannot be shown; another one instead");
            continue;
        }
        if (!claim(index)) {
            TraceLine("Photo \"" + name + "\" was just shown by another show; another one instead");
            continue;
        }
        pictures.Shown = int32_t(index);
        ImgCopy(taken.img, picture);
        TraceLine("Photo \"" + name + "\" " + std::to_string(picture.width) + " x " +
                  std::to_string(picture.height));
        return FolderTake::Ready;
    }
    return FolderTake::Pending;
}

std::string FolderGetState(const QfolderPictures& pictures) {
    if (!pictures.Photos) return "";
    std::string state =
        Hex(FolderNameHash(pictures.Folder), HashDigits) + Hex(pictures.Round, RoundDigits);
    const std::string& marks = pictures.Picks.Marks;
    for (size_t index = 0; index < marks.size(); ++index)
        // Picked ahead but not shown yet: were the show to end now, they are still due.
        if (marks[index] == 'X' &&
            std::find(pictures.Ahead.begin(), pictures.Ahead.end(), index) == pictures.Ahead.end())
            state += Hex(pictures.Hashes[index], HashDigits);
    // Shown before and not found yet in this run: still shown in this round.
    for (const uint64_t hash : pictures.ShownBefore)
        state += Hex(hash, HashDigits);
    return state;
}

std::string FolderMerge(QfolderPictures& pictures, const std::string& stored) {
    StoredRound others;
    if (ParseState(stored, pictures.Folder, others)) TakeIn(pictures, others);
    return FolderGetState(pictures);
}

bool FolderClaim(QfolderPictures& pictures, size_t index, const std::string& stored,
                 std::string& merged) {
    StoredRound others;
    bool taken = false;
    if (ParseState(stored, pictures.Folder, others)) {
        const bool current = int32_t(others.round - pictures.Round) >= 0;
        taken = current && std::find(others.names.begin(), others.names.end(),
                                     pictures.Hashes[index]) != others.names.end();
        TakeIn(pictures, others);
    }
    // Marked shown either way: taken by another show, it is not due here either.
    pictures.Picks.Marks[index] = 'X';
    merged = FolderGetState(pictures);
    return !taken;
}

FolderSource::~FolderSource() {
    FolderClose(pictures_);
}

bool FolderSource::Open(Qplayer& show, int32_t width, int32_t height) {
    options_.frame = {width, height, show.Choices.FitWholePhoto};
    // Shows started in the same millisecond (one per monitor) draw the same seed from the
    // clock; the process mixed in keeps them from picking in step, each losing its picks to the
    // other's claims.
    const uint32_t seed = uint32_t(show.Sequencer.PickerSeed) ^ (uint32_t(getpid()) * 2654435761u);
    FolderOpen(pictures_, options_, RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, FolderStateName, ""),
               seed, show.Random);
    return true;
}

SourceTake FolderSource::Next(Qplayer& show, int32_t width, int32_t height, Qimage& picture) {
    if (width != options_.frame.width || height != options_.frame.height) {
        // A new size: the pictures are converted again for it; what was shown stays shown.
        Merge(FolderLockWaitMs);
        Open(show, width, height);
    }
    const auto claim = [this](size_t index) {
        bool free = true;
        // A state that cannot be stored (read-only settings, the lock held elsewhere) leaves
        // this show its own progress, the picture marked shown in it.
        RegUpdateStr(
            HKEY_LOCAL_MACHINE, SettingsKey, FolderStateName,
            [&](const std::string& stored) {
                std::string merged;
                free = FolderClaim(pictures_, index, stored, merged);
                return merged;
            },
            nullptr, FolderLockWaitMs);
        return free;
    };
    switch (FolderNextPicture(pictures_, show.Random, picture, claim)) {
    case FolderTake::Ready:
        return SourceTake::Ready;
    case FolderTake::Pending:
        return SourceTake::Pending;
    default:
        problem = "no picture found in the folder \"" + pictures_.Folder + "\"";
        return SourceTake::Empty;
    }
}

void FolderSource::TakeNotes(std::vector<std::string>& lines) {
    if (pictures_.Photos) pictures_.Photos->TakeNotes(lines);
}

void FolderSource::StorePicks() {
    // The show is over: the stop watchdog bounds this wait.
    Merge(RegLockWaitForever);
}

void FolderSource::Merge(int32_t lockWaitMs) {
    if (!pictures_.Photos) return;
    RegUpdateStr(
        HKEY_LOCAL_MACHINE, SettingsKey, FolderStateName,
        [this](const std::string& stored) { return FolderMerge(pictures_, stored); }, nullptr,
        lockWaitMs);
}
