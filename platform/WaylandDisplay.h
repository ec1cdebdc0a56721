// WaylandDisplay: a connection of the show's own to the Wayland compositor named by
// $WAYLAND_DISPLAY, with what the show needs of it: the outputs (name, scale, size in device
// pixels), shared memory, the shells (xdg-shell, and the layer shell where the compositor
// offers it) and the seat's keyboard and pointer.
//
// Nothing here blocks the show: Pump reads what the compositor sent, waiting only as long as it
// is told, and a compositor that goes away reads as Failed, never as a crash or a hang. Input
// on the show's surfaces is queued as plain records (key symbols through the compositor's own
// keymap, so that the keys mean what the user's layout says); the pointer is hidden over them.
// WaylandSurface puts a surface of the show on one output.
//
//   WaylandDisplay display;
//   if (!display.Open(error)) say error;
//   for (const QwaylandOutput& output : display.Outputs()) ...;
//   each frame: if (!display.Pump(0)) gone; QwaylandInput input; while (display.NextInput(input))
//   ...;
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QwaylandState;

struct QwaylandOutput {
    std::string Name;      // as the compositor names it ("HEADLESS-1", "DP-2"); may be empty
    int32_t Scale;         // device pixels per surface unit
    int32_t Width, Height; // the current mode, device pixels; 0 until the compositor says
};

enum QwaylandInputKind { WaylandKey, WaylandButton, WaylandMotion };

struct QwaylandInput {
    QwaylandInputKind Kind;
    uint32_t Symbol; // WaylandKey: the key's symbol (an XKB keysym) in the user's layout
    int32_t X, Y;    // WaylandMotion: the pointer on the surface, device pixels
};

// XKB key symbols the show acts on.
constexpr uint32_t SymbolUp = 0xff52;
constexpr uint32_t SymbolDown = 0xff54;
constexpr uint32_t SymbolHome = 0xff50;

class WaylandDisplay {
  public:
    WaylandDisplay() = default;
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;
    ~WaylandDisplay() { Close(); }

    // Connects and learns the compositor's globals and outputs; false, with the reason in
    // `error`, without a compositor or without what every show needs (wl_shm, xdg-shell).
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return state != nullptr; }

    const std::vector<QwaylandOutput>& Outputs() const;
    bool HasLayerShell() const;
    // Sends what is queued and handles what the compositor sent, waiting at most `waitMs` for
    // news; false once the connection is lost (Failed).
    bool Pump(int32_t waitMs);
    bool Failed() const;
    // The oldest input event not yet taken; false when there is none.
    bool NextInput(QwaylandInput& input);

    // For WaylandSurface.
    QwaylandState* State() const { return state; }

  private:
    QwaylandState* state = nullptr;
};

// True when $WAYLAND_DISPLAY names a compositor to try (set and not empty).
bool WaylandWanted();
