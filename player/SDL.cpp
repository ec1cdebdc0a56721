#include "player/SDL.h"

namespace {
// SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL: the flags under which SDL 1.2's own
// SDL_MUSTLOCK macro asks for a lock.
constexpr Uint32 LockFlags = 0x4005;
} // namespace

bool SD_NeedsLock(const SDL_Surface* surface) {
    return surface->offset != 0 || (surface->flags & LockFlags) != 0;
}
