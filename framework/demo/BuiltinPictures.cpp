// BuiltinPictures: one thread draws what the show waits for, another draws ahead.
#include "framework/demo/BuiltinPictures.h"

#include "framework/demo/DemoPictures.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

BuiltinPictures::BuiltinPictures(const std::string& cacheFolder, int64_t cacheLimit,
                                 unsigned processors)
    : cache_(cacheFolder, cacheLimit), cacheLimit_(cacheLimit),
      processors_(std::max(1u, processors)) {
    wantedThread_ = std::thread(&BuiltinPictures::DrawWanted, this);
    aheadThread_ = std::thread(&BuiltinPictures::DrawAhead, this);
}

// The flag and both turns change under the lock, so a thread about to wait cannot miss them. The
// raised turns stop drawings under way, and both threads are joined before the members they use
// are destroyed.
BuiltinPictures::~BuiltinPictures() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        ++wantTurn_;
        ++sizeTurn_;
    }
    wake_.notify_all();
    wantedThread_.join();
    aheadThread_.join();
}

size_t BuiltinPictures::Count() const {
    return size_t(DemoPictureCount());
}

const char* BuiltinPictures::Name(size_t index) const {
    return DemoPictureName(int(index));
}

BuiltinTake BuiltinPictures::TryTake(size_t index, int32_t width, int32_t height, Qimage& picture) {
    std::unique_lock<std::mutex> hold(lock_);
    // The first call always comes through here, as the size starts at 0 x 0. Clearing `wanted_`
    // makes the request below count as new, even for the same index.
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        wanted_ = -1;
        drawn_ = Drawn{};
        ++sizeTurn_;
        ++wantTurn_;
    }
    if (drawn_.index == int(index)) {
        Drawn ready = std::move(drawn_);
        // Moving leaves the old index behind in `drawn_`; without this reset the next call for it
        // would answer Ready with no pixels.
        drawn_ = Drawn{};
        hold.unlock();
        // Allocated here, on the show's thread, as every picture of the show is.
        ImgAlloc(picture, width, height, 8);
        ImgGreyPalette(picture.palette);
        std::memcpy(picture.data, ready.pixels.data(), ready.pixels.size());
        return BuiltinTake::Ready;
    }
    // Asking again for the same picture at each frame raises no turn, so the drawing under way
    // goes on. A finished picture of another index is dropped, since DrawWanted sleeps while
    // `drawn_` is filled.
    if (wanted_ != int(index)) {
        wanted_ = int(index);
        drawn_ = Drawn{};
        ++wantTurn_;
    }
    hold.unlock();
    // Both threads wait on this one condition with different tests, so waking a single one could
    // wake the wrong one.
    wake_.notify_all();
    return BuiltinTake::Pending;
}

void BuiltinPictures::TakeNotes(std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> hold(lock_);
    for (std::string& line : notes_)
        lines.push_back(std::move(line));
    notes_.clear();
}

void BuiltinPictures::Note(const std::string& line) {
    // Takes the lock itself, so callers must not hold it; both drawing threads call this while
    // unlocked.
    std::lock_guard<std::mutex> hold(lock_);
    notes_.push_back(line);
}

void BuiltinPictures::DrawWanted() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [&] { return stopping_ || (wanted_ >= 0 && drawn_.index < 0); });
        if (stopping_) return;
        // The request and its turn are copied together under the lock, because TryTake may change
        // them while the picture is read or drawn.
        Drawn wanted{wanted_, width_, height_, {}};
        const uint64_t turn = wantTurn_;
        hold.unlock();
        bool ready = cache_.Load(wanted.index, wanted.width, wanted.height, wanted.pixels);
        if (!ready) {
            wanted.pixels.resize(size_t(wanted.width) * size_t(wanted.height));
            ready = DemoDraw(wanted.index, wanted.width, wanted.height, wanted.pixels.data(),
                             {processors_, [&] { return wantTurn_ != turn; }});
            std::string why;
            // A failed Store costs only the note: `ready` stays true and the picture is still
            // handed over.
            if (ready &&
                !cache_.Store(wanted.index, wanted.width, wanted.height, wanted.pixels, why))
                Note("Built-in picture not kept: " + why);
        }
        hold.lock();
        // Kept only while it is still what the show waits for.
        if (ready && wantTurn_ == turn) {
            drawn_ = std::move(wanted);
            wanted_ = -1;
        }
    }
}

void BuiltinPictures::DrawAhead() {
    // This thread only, at the lowest priority: the show and the picture it waits for first.
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
    std::unique_lock<std::mutex> hold(lock_);
    // The size whose pictures were all drawn ahead (or cannot be); none yet, even where the show
    // asked for its first picture before this thread began.
    uint64_t done = 0;
    for (;;) {
        wake_.wait(hold, [&] { return stopping_ || (width_ > 0 && sizeTurn_ != done); });
        if (stopping_) return;
        const int32_t width = width_, height = height_;
        // The turn is noted before drawing and becomes `done` at the end. If the size changes
        // meanwhile, `sizeTurn_` differs from `done` and the loop starts over without waiting for
        // another wake.
        const uint64_t turn = sizeTurn_;
        hold.unlock();
        const int64_t entryBytes = int64_t(width) * height + 64; // the pixels, a header, a block
        // If the set did not fit, later pictures would push out earlier ones. With 18 pictures and
        // the default limit of 268435456 bytes, 1920 x 1080 needs 37325952 and is drawn ahead;
        // 7680 x 4320 needs 597197952 and is not.
        if (entryBytes * DemoPictureCount() <= cacheLimit_) {
            std::vector<uint8_t> pixels(size_t(width) * size_t(height));
            for (int index = 0; index < DemoPictureCount() && sizeTurn_ == turn; ++index) {
                // Also passes over pictures that DrawWanted has stored in the meantime.
                if (cache_.Has(index, width, height)) continue;
                if (!DemoDraw(index, width, height, pixels.data(),
                              {1, [&] { return sizeTurn_ != turn; }}))
                    break;
                std::string why;
                if (!cache_.Store(index, width, height, pixels, why)) {
                    Note("Built-in pictures not drawn ahead: " + why);
                    // One failure ends the round, so a folder that cannot be written gives one
                    // note and not one for each picture; drawing ahead resumes only at another
                    // size.
                    break;
                }
            }
        }
        hold.lock();
        done = turn;
    }
}
