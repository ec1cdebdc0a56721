// PackDecoder: decodes a build's files on several threads and hands the results out in the
// order of the list, so the same inputs always give the same pack, whatever the thread count.
//
// Workers run ahead of the reader by at most two files each, so memory stays bounded however
// many files there are; and the decoded pictures in flight (being decoded, waiting, and the one
// the reader holds) stay within a memory budget however many workers there are. A picture's
// bytes are known from its header, before its pixels are decoded; a worker whose picture would
// exceed the budget waits. The picture the reader needs next is never held back for long: it
// waits only for the reader to let go of the one before, so a picture larger than the whole
// budget is still decoded, alone. Only ImageDecode runs on the workers; the framework's
// pictures (tracked memory, guarded operations) stay on the reading thread.
//
//   PackDecoder decoder(inputs, 640, 480, PackDefaultJobs());
//   PackDecoded next;
//   while (decoder.Next(next)) { if (next.ok) use(next.image); else skip(next.reason); }
#pragma once

#include "framework/photo/ImageDecode.h"
#include "tools/PackFolders.h"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct PackDecoded {
    size_t index = 0; // into the input list
    bool ok = false;
    DecodedImage image;
    std::string reason; // why it could not be decoded
};

// Bytes of decoded pictures in flight at once: two 40-megapixel pictures, or hundreds of photos
// decoded at reduced scale; a 120-megapixel one goes alone.
constexpr int64_t PackDecodeBudget = int64_t(256) << 20;

class PackDecoder {
  public:
    // `inputs` must outlive the decoder. `jobs`: threads, at least 1. `budget`: bytes.
    PackDecoder(const std::vector<PackInput>& inputs, int32_t fitWidth, int32_t fitHeight, int jobs,
                int64_t budget = PackDecodeBudget);
    // Stops the workers after the files they are decoding.
    ~PackDecoder();
    PackDecoder(const PackDecoder&) = delete;
    PackDecoder& operator=(const PackDecoder&) = delete;

    // The result for the next input in list order, waiting for it; false after the last. Its
    // picture counts against the budget until the next call (the reader converts and writes it
    // meanwhile).
    bool Next(PackDecoded& result);

    // The most bytes of pictures counted against the budget at once so far.
    int64_t PeakBytes();

  private:
    void Work();
    // Waits until the picture of input `index`, of `bytes`, may be decoded, and counts it.
    void Admit(size_t index, int64_t bytes);

    const std::vector<PackInput>& inputs_;
    const int32_t fitWidth_, fitHeight_;
    const size_t window_; // results decoded ahead of the reader, at most
    const int64_t budget_;
    std::mutex lock_;
    std::condition_variable changed_;
    size_t claimed_ = 0;  // next input a worker takes
    size_t consumed_ = 0; // next input Next hands out
    bool stopping_ = false;
    std::map<size_t, PackDecoded> ready_;
    std::map<size_t, int64_t> counted_; // bytes of each admitted picture not yet handed out
    int64_t inFlight_ = 0;              // bytes counted against the budget, the reader's too
    int64_t readerBytes_ = 0;           // of those, the picture the reader holds
    int64_t peak_ = 0;
    std::vector<std::thread> workers_;
};

// The number of processors this process may run on (its affinity), at least 1.
int PackDefaultJobs();
