/*
 * Turns one SDL event per call into the caller's Qinput and judges mouse motion against an origin
 * that the caller owns. The origin is unset after a reset and is filled by the first motion or by
 * parking the cursor. Reset it before the first poll.
 */
#include "player/SdlInput.h"

#include "framework/runtime/TrackedResources.h"
#include "player/SDL.h"

namespace {

int32_t Distance(int32_t a, int32_t b) {
    return a > b ? a - b : b - a;
}

} // namespace

void InputReset(QmouseOrigin& origin) {
    origin.FirstX = NoValue;
    origin.FirstY = NoValue;
}

bool InputMovedFar(QmouseOrigin& origin, int32_t x, int32_t y) {
    if (origin.FirstX == NoValue) origin.FirstX = x;
    if (origin.FirstY == NoValue) origin.FirstY = y;
    // Each axis counts alone: a move of (32, 32) is not far, (33, 0) is.
    return Distance(origin.FirstX, x) > 32 || Distance(origin.FirstY, y) > 32;
}

// False means either an empty queue or an event the show ignores, so it doesn't prove the queue is
// drained. Key and Button keep older values unless KeyDown or ButtonDown is set.
bool InputPoll(QmouseOrigin& origin, Qinput& input) {
    input.Any = false;
    input.KeyDown = false;
    input.ButtonDown = false;
    input.Moved = false;
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return false;
    switch (event.type) {
    case SDL_KEYDOWN:
        input.KeyDown = true;
        input.Key = event.key.keysym.sym;
        break;
    case SDL_MOUSEMOTION:
        input.Moved = InputMovedFar(origin, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        input.ButtonDown = true;
        input.Button = event.button.button == SDL_BUTTON_MIDDLE  ? 2
                       : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                 : 0;
        break;
    case SDL_QUIT:
        input.KeyDown = true;
        input.Key = KeyEscape;
        break;
    default:
        break;
    }
    input.Any = input.KeyDown || input.ButtonDown || input.Moved;
    return input.Any;
}

void InputHideCursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

void InputParkCursor(QmouseOrigin& origin, int32_t x, int32_t y) {
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
    // Pumping queues pending motion so that the loop below can drop it before the origin is taken.
    SDL_PumpEvents();
    SDL_Event drop[16];
    while (SDL_PeepEvents(drop, 16, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    origin.FirstX = mx;
    origin.FirstY = my;
}
