// SdlInput: the full-screen show's input, from SDL's event queue, and its mouse cursor.
//
// One poll reads one event into a small Qinput record: a key (SDL_QUIT counts as Escape), a
// button, or a move of more than 32 pixels from the first position seen. The cursor is hidden
// and parked while the show runs; the move the park itself causes never counts as the user's.
// Only the full screen has input: a lent window's keyboard and pointer belong to its owner.
// It needs SDL's video up (SdlPresenter).
//
//   QmouseOrigin origin;
//   InputReset(origin);
//   Qinput input{};
//   if (InputPoll(origin, input) && input.KeyDown) ...;
//   InputHideCursor(); InputParkCursor(origin, width / 2, height / 2);
#pragma once

#include <cstdint>

// The result of one poll.
struct Qinput {
    bool Any;        // KeyDown || ButtonDown || Moved, set by a completed poll
    bool KeyDown;    // a key was pressed, or the window was asked to close
    int32_t Key;     // SDL key symbol; 27 for a close request
    bool ButtonDown; // a mouse button was pressed
    int32_t Button;  // 0 left, 1 right, 2 middle
    bool Moved;      // more than 32 pixels away from the first position, in x or in y
};

// Where the mouse was first seen, in output pixels; NoValue until then.
struct QmouseOrigin {
    int32_t FirstX, FirstY;
};

// SDL 1.2 key symbols the player acts on.
constexpr int32_t KeyEscape = 27;
constexpr int32_t KeyUp = 273;
constexpr int32_t KeyDown = 274;
constexpr int32_t KeyHome = 278;

void InputReset(QmouseOrigin& origin);
// The pointer seen at (x, y), output pixels: the first position seen becomes the origin; true
// when (x, y) lies more than 32 pixels from it in x or in y.
bool InputMovedFar(QmouseOrigin& origin, int32_t x, int32_t y);
// Reads one event; true when it is one the show acts on (input.Any).
bool InputPoll(QmouseOrigin& origin, Qinput& input);
void InputHideCursor();
// Moves the cursor to (x, y) of the screen, in output pixels, and takes the position SDL then
// reports as the mouse origin.
void InputParkCursor(QmouseOrigin& origin, int32_t x, int32_t y);
