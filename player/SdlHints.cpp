#include "player/SdlHints.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Hint {
    const char* name;
    const char* value;
};

constexpr Hint PresentationHints[] = {
    // The frame goes from the 8-bit surface into one 32-bit image and out with XShm, with no
    // OpenGL texture upload and no OpenGL draw.
    {"SDL_RENDER_DRIVER", "software"},
    // The software renderer's window image stays an XShm image: left alone, SDL 2 turns it into
    // an OpenGL texture whenever an OpenGL renderer can be made.
    {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
};

bool UsersOwnDriver(const char* driver) {
    if (driver == nullptr) return false;
    for (const char* allowed : {"x11", "wayland", "dummy"})
        if (std::strcmp(driver, allowed) == 0) return true;
    return false;
}

} // namespace

void SD_SetEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!UsersOwnDriver(std::getenv("SDL_VIDEODRIVER"))) setenv("SDL_VIDEODRIVER", "x11", 1);
        for (const Hint& hint : PresentationHints)
            setenv(hint.name, hint.value, 0);
    });
}
