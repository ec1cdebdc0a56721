// BuiltinPictures: the built-in pictures at the size the show asks for, drawn in the background
// and kept for the next start.
//
// DemoPictures draws each picture at any size, but one at 1920 x 1080 takes a good part of a
// second even on every processor: too long for the show's thread. A BuiltinPictures draws on
// threads of its own. The picture the show asks for is drawn at once, on every processor. Then
// the other pictures at that size are drawn one by one on one thread at the lowest priority, so
// that each is ready when the show wants it. Every picture drawn is kept in the cache
// (BuiltinCache), where the next start finds it; the cache only saves work: a picture that
// cannot be kept is drawn again when it is asked for, and the pictures are drawn ahead only
// where all of them fit in the cache.
//
// The show's thread never waits. TryTake answers at once: Ready with the picture filled in
// (width x height, 8 bits a pixel, the grey palette), or Pending while it is read from the cache
// or drawn (ask again at a later frame). Asking at another size, when the output was resized,
// turns the drawing to that size; asking for another picture before the first was ready drops
// the first. Memory: the picture being drawn for the show, one drawn ahead, and one waiting to
// be taken.
//
// Notes for the trace (a cache that cannot be written) are handed to the show's thread
// (TakeNotes), which writes them. The destructor stops the drawing between two rows and waits
// for it.
//
//   BuiltinPictures pictures(PhotoCacheFolder() + "/builtin");
//   ...at each frame that needs a picture:
//   switch (pictures.TryTake(picker.Next(pictures.Count()), width, height, picture)) {
//   case BuiltinTake::Ready: show(picture); break;
//   case BuiltinTake::Pending: break;            // ask again next frame
//   }
#pragma once

#include "framework/demo/BuiltinCache.h"
#include "framework/image/ImgBasic.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class BuiltinTake { Ready, Pending };

class BuiltinPictures {
  public:
    // `processors`: the threads that draw the picture the show waits for.
    explicit BuiltinPictures(const std::string& cacheFolder,
                             int64_t cacheLimit = BuiltinCacheDefaultLimit,
                             unsigned processors = std::thread::hardware_concurrency());
    ~BuiltinPictures();
    BuiltinPictures(const BuiltinPictures&) = delete;
    BuiltinPictures& operator=(const BuiltinPictures&) = delete;

    size_t Count() const;
    // The short name of picture `index` (below Count()), e.g. "plasma".
    const char* Name(size_t index) const;

    // Never waits; see above. `picture` (a cleared or allocated record) receives the picture
    // when Ready. `width` x `height`: 1 x 1 up to 30000 x 30000.
    BuiltinTake TryTake(size_t index, int32_t width, int32_t height, Qimage& picture);

    // Moves the notes written since the last call into `lines`.
    void TakeNotes(std::vector<std::string>& lines);

  private:
    struct Drawn {
        int index = -1;
        int32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
    };

    void DrawWanted();
    void DrawAhead();
    void Note(const std::string& line);

    BuiltinCache cache_;
    const int64_t cacheLimit_;
    const unsigned processors_;

    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    int32_t width_ = 0, height_ = 0; // the size asked for last
    int wanted_ = -1;                // the picture the show waits for; -1: none
    Drawn drawn_;                    // the picture ready to be taken; index -1: none
    std::vector<std::string> notes_;
    // Raised whenever what is wanted changes (another picture, another size, the end), so that
    // a drawing of what is no longer wanted stops between two rows; `sizeTurn_` only for another
    // size or the end.
    std::atomic<uint64_t> wantTurn_{0}, sizeTurn_{0};

    std::thread wantedThread_, aheadThread_;
};
