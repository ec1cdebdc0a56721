// PackDecoder: decodes a build's files on several threads and hands the results out in the
// order of the list, so the same inputs always give the same pack, whatever the thread count.
//
// Workers run ahead of the reader by at most two files each, so memory stays bounded however
// many files there are. Only ImageDecode runs on the workers; the framework's pictures (tracked
// memory, guarded operations) stay on the reading thread.
//
//   PackDecoder decoder(inputs, 640, 480, PackDefaultJobs());
//   PackDecoded next;
//   while (decoder.Next(next)) { if (next.ok) use(next.image); else skip(next.reason); }
#pragma once

#include "tools/ImageDecode.h"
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

class PackDecoder {
  public:
    // `inputs` must outlive the decoder. `jobs`: threads, at least 1.
    PackDecoder(const std::vector<PackInput>& inputs, int32_t fitWidth, int32_t fitHeight,
                int jobs);
    // Stops the workers after the files they are decoding.
    ~PackDecoder();
    PackDecoder(const PackDecoder&) = delete;
    PackDecoder& operator=(const PackDecoder&) = delete;

    // The result for the next input in list order, waiting for it; false after the last.
    bool Next(PackDecoded& result);

  private:
    void Work();

    const std::vector<PackInput>& inputs_;
    const int32_t fitWidth_, fitHeight_;
    const size_t window_; // results decoded ahead of the reader, at most
    std::mutex lock_;
    std::condition_variable changed_;
    size_t claimed_ = 0;  // next input a worker takes
    size_t consumed_ = 0; // next input Next hands out
    bool stopping_ = false;
    std::map<size_t, PackDecoded> ready_;
    std::vector<std::thread> workers_;
};

// The number of processors this process may run on (its affinity), at least 1.
int PackDefaultJobs();
