#include "framework/photo/PhotoFolder.h"

#include "platform/FolderWalk.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr size_t None = size_t(-1);
constexpr int LowestPriority = 19; // nice value of the converter's thread
constexpr char GoneNote[] = " is gone; no longer shown";

struct Listed {
    std::string path;
    uint64_t key;
    bool prepared = false;   // in the cache (or converted, where the cache cannot keep it)
    bool rebuilding = false; // its cache entry was missing or not sound; being converted again
    bool gone = false;       // its file is gone, it is no picture, or a near-duplicate
};

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

} // namespace

struct PhotoFolder::State {
    explicit State(const PhotoFolderOptions& chosen)
        : options(chosen), cache(chosen.cacheFolder, chosen.cacheLimit) {}

    const PhotoFolderOptions options;
    PhotoCache cache;
    std::atomic<bool> stopping{false};

    std::mutex lock; // guards everything below
    std::condition_variable changed;
    int running = 0;
    bool walked = false;
    std::vector<Listed> listed;
    std::deque<size_t> rebuild; // indices whose entries the converter makes again
    size_t wanted = None;       // asked for by the show, for the loader
    std::vector<size_t> ahead;  // the show's next pictures after `wanted`, for the converter
    size_t loadedIndex = None;  // the picture the loader holds for the show
    std::vector<uint8_t> loaded;
    std::deque<std::string> notes;
    size_t notesLeftOut = 0;

    // The converter's own: thumbnails of the pictures prepared, and the keys of files handled.
    std::unordered_map<size_t, PhotoThumbnail> thumbnails;
    std::unordered_set<uint64_t> handled;
    std::unordered_map<std::string, size_t> indexOf; // of each listed path
    std::vector<bool> seen;                          // each listed file, on the current walk
    bool cacheFailureNoted = false;

    void Note(const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        if (notes.size() < PhotoMaxNotes)
            notes.push_back("Photo folder: " + line);
        else
            ++notesLeftOut;
    }
    void Finished() {
        std::lock_guard<std::mutex> hold(lock);
        --running;
        changed.notify_all();
    }
};

namespace {

using State = PhotoFolder::State;

// Converts `path` and stores it under `key`; false with a note when it cannot be converted.
// The cache only saves work: a picture that cannot be kept there (`kept` false) is still shown.
bool ConvertInto(State& state, const std::string& path, uint64_t key, PhotoPicture& picture,
                 bool& kept) {
    std::string reason;
    kept = false;
    if (!PhotoConvert(path, state.options.frame, state.options.steps, picture, reason,
                      [&state] { return state.stopping.load(); })) {
        if (!state.stopping) state.Note("skipped " + Quoted(path) + ": " + reason);
        return false;
    }
    kept = state.cache.Store(key, picture, reason);
    if (!kept && !state.cacheFailureNoted) {
        state.cacheFailureNoted = true;
        state.Note("pictures are not kept in the cache (" + reason +
                   "); each is converted again when it is shown");
    }
    return true;
}

bool FileIsGone(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A listed picture whose file is gone is shown no more; the caller then removes its cache entry
// (returned), outside the lock: a user deletes a photo so that it is not shown, nor kept. Should
// the file come back, the walk lists it again. `state.lock` held.
uint64_t Drop(State& state, size_t index) {
    state.listed[index].gone = true;
    if (state.loadedIndex == index) {
        state.loadedIndex = None;
        std::vector<uint8_t>().swap(state.loaded);
    }
    return state.listed[index].key;
}

// True when the picture is near-identical to one prepared other than `self`; notes which.
bool Duplicate(State& state, const std::string& path, const PhotoThumbnail& thumbnail,
               size_t self) {
    if (!state.options.steps.dedupe) return false;
    std::string other;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        for (const auto& [index, prepared] : state.thumbnails) {
            if (index == self || state.listed[index].gone ||
                !PhotoNearDuplicate(thumbnail, prepared))
                continue;
            other = state.listed[index].path;
            break;
        }
    }
    if (other.empty()) return false;
    state.Note("skipped " + Quoted(path) + ": the same picture as " + Quoted(other));
    return true;
}

// A file found on a walk: listed, or skipped with a note. A listed file that changed keeps its
// place in the list, to be prepared again.
void Consider(State& state, const FolderEntry& entry) {
    const uint64_t key = PhotoCacheKey(entry.path, entry.bytes, entry.modifiedNs,
                                       state.options.frame, state.options.steps);
    const auto listed = state.indexOf.find(entry.path);
    const size_t self = listed != state.indexOf.end() ? listed->second : None;
    if (self != None && entry.problem.empty()) state.seen[self] = true;
    if (!state.handled.insert(key).second) return; // seen on an earlier walk, unchanged
    if (!entry.problem.empty()) {
        state.Note("skipped " + Quoted(entry.path) + ": " + entry.problem);
        return;
    }
    std::lock_guard<std::mutex> hold(state.lock);
    if (self != None) {
        state.thumbnails.erase(self);
        state.listed[self] = {entry.path, key};
        if (state.loadedIndex == self) state.loadedIndex = None;
        state.changed.notify_all();
        return;
    }
    state.indexOf.emplace(entry.path, state.listed.size());
    state.seen.push_back(true);
    state.listed.push_back({entry.path, key});
    state.changed.notify_all();
}

// The next of the show's pictures to prepare, wanted first; None when all are ready.
// `state.lock` held.
size_t NextToPrepare(const State& state) {
    const auto due = [&](size_t index) {
        if (index >= state.listed.size()) return false;
        const Listed& listed = state.listed[index];
        return !listed.prepared && !listed.gone && !listed.rebuilding;
    };
    if (state.wanted != None && due(state.wanted)) return state.wanted;
    for (const size_t index : state.ahead)
        if (due(index)) return index;
    return None;
}

// Prepares one of the show's next pictures: found in the cache, or converted into it, and
// compared with the pictures prepared before. False when none is left to prepare.
bool PrepareNext(State& state) {
    size_t index = 0;
    std::string path;
    uint64_t key = 0;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        index = NextToPrepare(state);
        if (index == None || state.stopping) return false;
        path = state.listed[index].path;
        key = state.listed[index].key;
    }
    PhotoPicture picture;
    bool kept = true;
    const bool found = state.cache.Load(key, picture, false);
    const bool ok = found || ConvertInto(state, path, key, picture, kept);
    if (state.stopping) return false;
    const bool duplicate = ok && Duplicate(state, path, picture.thumbnail, index);
    std::lock_guard<std::mutex> hold(state.lock);
    Listed& listed = state.listed[index];
    listed.prepared = ok && !duplicate;
    listed.gone = !listed.prepared;
    if (listed.prepared) state.thumbnails[index] = picture.thumbnail;
    // Not kept in the cache, so the loader could not read it: handed over as it is.
    if (listed.prepared && !kept && state.wanted == index) {
        state.loaded = std::move(picture.grey);
        state.loadedIndex = index;
    }
    state.changed.notify_all();
    return true;
}

// Converts again the pictures whose cache entries the loader found damaged or missing.
void Rebuild(State& state) {
    for (;;) {
        size_t index = 0;
        std::string path;
        uint64_t key = 0;
        {
            std::lock_guard<std::mutex> hold(state.lock);
            if (state.rebuild.empty() || state.stopping) return;
            index = state.rebuild.front();
            state.rebuild.pop_front();
            path = state.listed[index].path;
            key = state.listed[index].key;
        }
        PhotoPicture picture;
        bool kept = false;
        const bool ok = ConvertInto(state, path, key, picture, kept);
        std::lock_guard<std::mutex> hold(state.lock);
        state.listed[index].rebuilding = false;
        state.listed[index].gone = !ok && !state.stopping;
        state.listed[index].prepared = ok;
        // Not kept in the cache, so the loader could not read it: handed over as it is.
        if (ok && !kept && state.wanted == index) {
            state.loaded = std::move(picture.grey);
            state.loadedIndex = index;
        }
        state.changed.notify_all();
    }
}

// After a whole walk: the listed files it did not find are gone.
void DropUnseen(State& state) {
    std::vector<std::pair<uint64_t, std::string>> gone;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        for (size_t index = 0; index < state.listed.size(); ++index) {
            if (state.seen[index]) continue;
            // Back again unchanged, it is handled as a new file.
            state.handled.erase(state.listed[index].key);
            if (!state.listed[index].gone)
                gone.emplace_back(Drop(state, index), state.listed[index].path);
        }
    }
    for (const auto& [key, path] : gone) {
        state.cache.Remove(key);
        state.Note(Quoted(path) + GoneNote);
    }
}

// The work the show waits for: damaged entries it asked for, then its next pictures.
void ServeTheShow(State& state) {
    do
        Rebuild(state);
    while (PrepareNext(state));
}

void Convert(std::shared_ptr<State> shared) {
    State& state = *shared;
    setpriority(PRIO_PROCESS, id_t(gettid()), LowestPriority);
    while (!state.stopping) {
        FolderWalk walk(state.options.folder);
        FolderEntry entry;
        state.seen.assign(state.seen.size(), false);
        while (!state.stopping && walk.Next(entry)) {
            ServeTheShow(state); // the show never waits for the walk
            Consider(state, entry);
        }
        if (!state.stopping) DropUnseen(state);
        std::unique_lock<std::mutex> hold(state.lock);
        state.walked = true;
        state.changed.notify_all();
        const auto next =
            std::chrono::steady_clock::now() + std::chrono::seconds(state.options.rescanSeconds);
        while (!state.stopping && std::chrono::steady_clock::now() < next) {
            // Rests while the show's next pictures are ready.
            state.changed.wait_until(hold, next, [&] {
                return state.stopping || !state.rebuild.empty() || NextToPrepare(state) != None;
            });
            hold.unlock();
            ServeTheShow(state);
            hold.lock();
        }
    }
    ImageDecodeThreadEnd();
    state.Finished();
}

// Reads the picture the show asks for from the cache.
void Load(std::shared_ptr<State> shared) {
    State& state = *shared;
    std::unique_lock<std::mutex> hold(state.lock);
    for (;;) {
        state.changed.wait(hold, [&] {
            return state.stopping ||
                   (state.wanted != None && state.wanted != state.loadedIndex &&
                    state.listed[state.wanted].prepared && !state.listed[state.wanted].rebuilding &&
                    !state.listed[state.wanted].gone);
        });
        if (state.stopping) break;
        const size_t index = state.wanted;
        const uint64_t key = state.listed[index].key;
        const std::string path = state.listed[index].path;
        hold.unlock();
        PhotoPicture picture;
        const PhotoFrame& frame = state.options.frame;
        const bool gone = FileIsGone(path);
        const bool ok = !gone && state.cache.Load(key, picture, true) &&
                        picture.width == frame.width && picture.height == frame.height;
        hold.lock();
        if (gone) {
            const uint64_t dropped = Drop(state, index);
            hold.unlock();
            state.cache.Remove(dropped);
            state.Note(Quoted(path) + GoneNote);
            hold.lock();
        } else if (ok) {
            state.loaded = std::move(picture.grey);
            state.loadedIndex = index;
        } else {
            state.listed[index].rebuilding = true;
            state.rebuild.push_back(index);
            state.changed.notify_all();
        }
    }
    hold.unlock();
    state.Finished();
}

} // namespace

PhotoFolder::PhotoFolder(const PhotoFolderOptions& options)
    : state_(std::make_shared<State>(options)) {
    // libvips must not start on two threads at once; a failure reaches each file's note.
    std::string ignored;
    ImageDecodeStart(ignored);
    state_->running = 2;
    std::thread(Convert, state_).detach();
    std::thread(Load, state_).detach();
}

PhotoFolder::~PhotoFolder() {
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->stopping = true;
    state_->changed.notify_all();
    state_->changed.wait_for(hold, std::chrono::milliseconds(PhotoStopWaitMs),
                             [&] { return state_->running == 0; });
}

size_t PhotoFolder::Count() {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->listed.size();
}

std::string PhotoFolder::Name(size_t index) {
    std::lock_guard<std::mutex> hold(state_->lock);
    return index < state_->listed.size() ? state_->listed[index].path : std::string();
}

bool PhotoFolder::FirstWalkDone() {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->walked;
}

std::vector<size_t> PhotoFolder::Dropped() {
    std::lock_guard<std::mutex> hold(state_->lock);
    std::vector<size_t> dropped;
    for (size_t index = 0; index < state_->listed.size(); ++index)
        if (state_->listed[index].gone) dropped.push_back(index);
    return dropped;
}

void PhotoFolder::Prepare(const std::vector<size_t>& next) {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->ahead == next) return;
    state_->ahead = next;
    state_->changed.notify_all();
}

PhotoTake PhotoFolder::TryTake(size_t index, Qimage& picture) {
    std::lock_guard<std::mutex> hold(state_->lock);
    State& state = *state_;
    if (index >= state.listed.size() || state.listed[index].gone) return PhotoTake::Gone;
    if (state.loadedIndex == index) {
        ImgAlloc(picture, state.options.frame.width, state.options.frame.height, 8);
        std::memcpy(picture.data, state.loaded.data(), state.loaded.size());
        ImgGreyPalette(picture.palette);
        state.loadedIndex = None;
        state.wanted = None; // taken: the loader need not read it again
        std::vector<uint8_t>().swap(state.loaded);
        return PhotoTake::Ready;
    }
    if (state.wanted != index) {
        state.wanted = index;
        state.changed.notify_all();
    }
    return PhotoTake::Pending;
}

void PhotoFolder::TakeNotes(std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> hold(state_->lock);
    State& state = *state_;
    for (std::string& line : state.notes)
        lines.push_back(std::move(line));
    state.notes.clear();
    if (state.notesLeftOut > 0)
        lines.push_back("Photo folder: " + std::to_string(state.notesLeftOut) +
                        " more notes left out");
    state.notesLeftOut = 0;
}
