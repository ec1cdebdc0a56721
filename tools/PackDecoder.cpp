#include "tools/PackDecoder.h"

#include <sched.h>

#include <algorithm>

PackDecoder::PackDecoder(const std::vector<PackInput>& inputs, int32_t fitWidth, int32_t fitHeight,
                         int jobs, int64_t budget)
    : inputs_(inputs), fitWidth_(fitWidth), fitHeight_(fitHeight),
      window_(2 * size_t(jobs < 1 ? 1 : jobs)), budget_(budget) {
    // Before any worker runs: a worker that finds nothing to do ends at once, and must not meet
    // libvips half started. A failure to start reaches each file's reason through ImageDecode.
    std::string ignored;
    ImageDecodeStart(ignored);
    for (int i = 0; i < (jobs < 1 ? 1 : jobs); ++i)
        workers_.emplace_back([this] { Work(); });
}

PackDecoder::~PackDecoder() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void PackDecoder::Work() {
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [&] {
                return stopping_ || claimed_ >= inputs_.size() || claimed_ < consumed_ + window_;
            });
            if (stopping_ || claimed_ >= inputs_.size()) break;
            index = claimed_++;
        }
        PackDecoded result;
        result.index = index;
        const PackInput& input = inputs_[index];
        if (!input.problem.empty()) {
            result.reason = input.problem;
        } else {
            try {
                result.ok = ImageDecode(input.path, fitWidth_, fitHeight_, result.image,
                                        result.reason, [&](int64_t bytes) {
                                            Admit(index, bytes);
                                            return true;
                                        });
            } catch (const std::exception& failure) {
                result.ok = false;
                result.image = DecodedImage{};
                result.reason = std::string("cannot decode: ") + failure.what();
            }
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            ready_[index] = std::move(result);
        }
        changed_.notify_all();
    }
    ImageDecodeThreadEnd();
}

void PackDecoder::Admit(size_t index, int64_t bytes) {
    std::unique_lock<std::mutex> hold(lock_);
    // The picture the reader needs next must not wait for pictures after it, which are let go
    // only once it has been read: it waits for the reader alone.
    changed_.wait(hold, [&] {
        return stopping_ || inFlight_ + bytes <= budget_ ||
               (index == consumed_ && readerBytes_ == 0);
    });
    counted_[index] += bytes;
    inFlight_ += bytes;
    peak_ = std::max(peak_, inFlight_);
}

bool PackDecoder::Next(PackDecoded& result) {
    std::unique_lock<std::mutex> hold(lock_);
    inFlight_ -= readerBytes_; // the reader is done with the picture before
    readerBytes_ = 0;
    changed_.notify_all();
    if (consumed_ >= inputs_.size()) return false;
    changed_.wait(hold, [&] { return ready_.count(consumed_) > 0; });
    const auto found = ready_.find(consumed_);
    result = std::move(found->second);
    ready_.erase(found);
    const auto counted = counted_.find(consumed_);
    if (counted != counted_.end()) {
        readerBytes_ = counted->second;
        counted_.erase(counted);
    }
    ++consumed_;
    hold.unlock();
    changed_.notify_all();
    return true;
}

int64_t PackDecoder::PeakBytes() {
    std::lock_guard<std::mutex> hold(lock_);
    return peak_;
}

int PackDefaultJobs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}
