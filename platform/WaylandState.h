// WaylandState: the connection's objects, shared by the platform's Wayland units (WaylandDisplay,
// WaylandInput, WaylandSurface) and by nothing else.
#pragma once

#include "platform/WaylandDisplay.h"

#include <wayland-client.h>

#include <deque>
#include <memory>
#include <vector>

struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

struct QwaylandOutputEntry {
    QwaylandState* Owner;
    uint32_t Global; // the registry's name for it
    wl_output* Output;
    zxdg_output_v1* Described;
    QwaylandOutput Info;
    int32_t LogicalWidth, LogicalHeight; // surface units, from xdg-output; 0 when not told
    bool Removed;                        // the compositor withdrew it
};

struct QwaylandState {
    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* WmBase = nullptr;
    zwlr_layer_shell_v1* LayerShell = nullptr;
    zxdg_output_manager_v1* OutputManager = nullptr;
    wl_seat* Seat = nullptr;
    wl_keyboard* Keyboard = nullptr;
    wl_pointer* Pointer = nullptr;
    xkb_context* Keys = nullptr;
    xkb_keymap* Keymap = nullptr;
    xkb_state* KeyState = nullptr;
    // Stable addresses: each entry is the listeners' data.
    std::vector<std::unique_ptr<QwaylandOutputEntry>> Outputs;
    std::vector<QwaylandOutput> Infos; // the outputs not withdrawn, as Outputs() gives them
    std::deque<QwaylandInput> Inputs;
    int32_t InputScale = 1; // device pixels per surface unit of the show's surface
    bool Lost = false;      // the connection failed
};

// Starts listening to the seat's keyboard and pointer (WaylandInput.cpp).
void SeatListen(QwaylandState& state);
// Lets go of the seat's devices and the keymap.
void SeatRelease(QwaylandState& state);
