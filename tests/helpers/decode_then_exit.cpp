// decode_then_exit: decodes an image file on a thread of its own and ends the process in the
// middle of that decode, as a show that is stopped does. Before it ends it prints the files
// below $TMPDIR, one a line, so that a test can see what the decoder kept there meanwhile.
//
//   decode_then_exit picture.tga
#include "framework/photo/ImageDecode.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Never destroyed: the decoding thread still waits on it when the process ends.
struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    bool decoding = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Hold& hold = *new Hold;
    const std::string path = argv[1];
    std::thread([&hold, path] {
        DecodedImage image;
        std::string reason;
        // Asked between strips, once the decoder holds the whole picture: it holds it for good.
        ImageDecode(path, 0, 0, image, reason, {}, [&hold] {
            std::unique_lock<std::mutex> held(hold.lock);
            hold.decoding = true;
            hold.changed.notify_all();
            hold.changed.wait(held, [] { return false; });
            return true;
        });
        std::fprintf(stderr, "decode ended: %s\n", reason.c_str());
        std::_Exit(3);
    }).detach();
    {
        std::unique_lock<std::mutex> held(hold.lock);
        hold.changed.wait(held, [&hold] { return hold.decoding; });
    }
    for (const auto& item : std::filesystem::recursive_directory_iterator(std::getenv("TMPDIR")))
        std::printf("%s\n", item.path().c_str());
    return 0;
}
