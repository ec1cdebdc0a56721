// The seat's keyboard and pointer for WaylandDisplay: key presses through the compositor's
// keymap, button presses, pointer positions; the pointer is hidden over the show's surfaces.
#include "platform/WaylandState.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Every listener here is registered with the address of the QwaylandState, so this cast holds for
// each handler.
QwaylandState& StateOf(void* data) {
    return *static_cast<QwaylandState*>(data);
}

// Clears both pointers, so a second call does nothing and a key pressed meanwhile takes the
// no-keymap path in Key. The context in Keys is kept for the next keymap.
void ForgetKeymap(QwaylandState& state) {
    if (state.KeyState != nullptr) xkb_state_unref(state.KeyState);
    if (state.Keymap != nullptr) xkb_keymap_unref(state.Keymap);
    state.KeyState = nullptr;
    state.Keymap = nullptr;
}

// Each keymap replaces the one before, whether or not the new one can be read. When it can't,
// KeyState stays null and key presses are queued with symbol 0.
void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    QwaylandState& state = StateOf(data);
    ForgetKeymap(state);
    // A size of 0 must not get through: mmap refuses an empty mapping, and size - 1 below would
    // wrap around to a huge length.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            if (state.Keys == nullptr) state.Keys = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            // The size sent counts the terminating NUL, which the parser must not see, hence size
            // - 1. The compiled keymap doesn't refer to the text, so the mapping can go at once.
            if (state.Keys != nullptr)
                state.Keymap = xkb_keymap_new_from_buffer(
                    state.Keys, static_cast<const char*>(text), size - 1, XKB_KEYMAP_FORMAT_TEXT_V1,
                    XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
    }
    // The descriptor belongs to the client once received. It is closed on every path, unknown
    // formats included, or each keymap event would leak one.
    close(fd);
    if (state.Keymap != nullptr) state.KeyState = xkb_state_new(state.Keymap);
}

// Focus changes don't matter to the show, but the handlers must exist: libwayland aborts the
// program when an event meets a null handler.
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
    QwaylandState& state = StateOf(data);
    if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // Without a keymap a key still counts: as one the show does not treat specially.
    uint32_t symbol = 0;
    // The compositor sends evdev codes and XKB numbers its keys 8 higher: the Up key is 103 here
    // and 111 in the keymap. A key that gives no single symbol comes back as 0.
    if (state.KeyState != nullptr) symbol = xkb_state_key_get_one_sym(state.KeyState, key + 8);
    state.Inputs.push_back({WaylandKey, symbol, 0, 0});
}

// The compositor tracks the modifiers and sends whole masks, so no key releases need to be
// followed here. The group goes in as the locked layout, so symbols follow a switch of layout.
void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
               uint32_t locked, uint32_t group) {
    QwaylandState& state = StateOf(data);
    if (state.KeyState != nullptr)
        xkb_state_update_mask(state.KeyState, depressed, latched, locked, 0, 0, group);
}

// No repeat timer is kept, so the compositor's repeat rate has no use here.
void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {Keymap, KeyboardEnter, KeyboardLeave,
                                               Key,    Modifiers,     RepeatInfo};

// The fraction is dropped before scaling: 100.5 surface units at scale 2 are queued as 200, not
// 201. Scaling happens now, so a queued position keeps the scale that was in force when it came.
void PushMotion(QwaylandState& state, wl_fixed_t x, wl_fixed_t y) {
    state.Inputs.push_back({WaylandMotion, 0, wl_fixed_to_int(x) * state.InputScale,
                            wl_fixed_to_int(y) * state.InputScale});
}

// The cursor request needs the serial of this very enter event, and has to be made again at each
// entry. The position is queued too, since no motion event need follow.
void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x,
                  wl_fixed_t y) {
    // No cursor image: the pointer is hidden over the show.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    PushMotion(StateOf(data), x, y);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    PushMotion(StateOf(data), x, y);
}
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t pressed) {
    if (pressed != WL_POINTER_BUTTON_STATE_PRESSED) return;
    // The record carries the button in X: 0 for left, 1 for right, 2 for middle. Any other button,
    // such as a side button, also counts as 0.
    const int32_t which = button == BTN_MIDDLE ? 2 : button == BTN_RIGHT ? 1 : 0;
    StateOf(data).Inputs.push_back({WaylandButton, 0, which, 0});
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener = {
    PointerEnter,        PointerLeave, PointerMotion,     PointerButton,
    PointerAxis,         PointerFrame, PointerAxisSource, PointerAxisStop,
    PointerAxisDiscrete, nullptr}; // high-resolution scrolling: not asked for (version 5 is bound)

// May come repeatedly as devices are plugged in and out. Comparing with the proxies already held
// keeps a repeated event from creating a second keyboard or pointer.
void Capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    QwaylandState& state = StateOf(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (keyboard && state.Keyboard == nullptr) {
        state.Keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(state.Keyboard, &keyboardListener, &state);
    } else if (!keyboard && state.Keyboard != nullptr) {
        wl_keyboard_destroy(state.Keyboard);
        state.Keyboard = nullptr;
    }
    if (pointer && state.Pointer == nullptr) {
        state.Pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(state.Pointer, &pointerListener, &state);
    } else if (!pointer && state.Pointer != nullptr) {
        wl_pointer_destroy(state.Pointer);
        state.Pointer = nullptr;
    }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {Capabilities, SeatName};

} // namespace

// Needs state.Seat to be bound. The keyboard and pointer are fetched later, when the capabilities
// event is dispatched, so the state must stay at this address until SeatRelease.
void SeatListen(QwaylandState& state) {
    wl_seat_add_listener(state.Seat, &seatListener, &state);
}

// Devices go before their seat and the keymap before its context. All pointers end up null, so
// calling this again, or without a seat, does nothing.
void SeatRelease(QwaylandState& state) {
    if (state.Keyboard != nullptr) wl_keyboard_destroy(state.Keyboard);
    if (state.Pointer != nullptr) wl_pointer_destroy(state.Pointer);
    if (state.Seat != nullptr) wl_seat_destroy(state.Seat);
    state.Keyboard = nullptr;
    state.Pointer = nullptr;
    state.Seat = nullptr;
    ForgetKeymap(state);
    if (state.Keys != nullptr) xkb_context_unref(state.Keys);
    state.Keys = nullptr;
}
