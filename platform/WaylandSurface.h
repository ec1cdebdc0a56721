// WaylandSurface: one surface of the show on one output, drawn from shared-memory buffers.
//
// Its role is a full-screen window (xdg-shell), or a layer surface (layer shell) above every
// window with the keyboard (a screen saver) or under every window without input (a wallpaper).
// It is drawn at the output's device pixels: the buffers are the surface's size times the
// output's scale, and the compositor is told so. The compositor may resize or close it; Poll
// says so. Drawing never waits: Buffer gives a buffer the compositor does not hold, or none,
// and the caller then skips the frame.
//
//   WaylandSurface surface;
//   if (surface.Open(display, 0, SurfaceFullScreen, QuitSignalled, error)) {
//       each frame: display.Pump(0); switch (surface.Poll()) { ... }
//       if (uint32_t* pixels = surface.Buffer()) { ...Height() rows of Pitch() pixels...;
//                                                  surface.Show(); }
//   }
#pragma once

#include <cstdint>
#include <string>

class WaylandDisplay;
struct QwaylandSurfaceState;

// SurfaceWindow: an ordinary window of 640 x 480 units unless the compositor says otherwise
// (the tests' stand-in for the user's other programs).
enum QsurfaceRole { SurfaceFullScreen, SurfaceOverlay, SurfaceBackground, SurfaceWindow };
// The application id of SurfaceWindow windows, for the compositor's rules.
constexpr const char* WindowAppId = "vorlatic-effect-window";

enum QsurfaceChange { SurfaceSame, SurfaceResized, SurfaceGone };

class WaylandSurface {
  public:
    WaylandSurface() = default;
    WaylandSurface(const WaylandSurface&) = delete;
    WaylandSurface& operator=(const WaylandSurface&) = delete;
    ~WaylandSurface() { Close(); }

    // Puts the surface on output `output` (an index into display.Outputs()) and waits until the
    // compositor has given it its size, or `stopped` says to give up; false, with the reason in
    // `error`, when it cannot (the overlay and background roles need the layer shell).
    bool Open(WaylandDisplay& display, size_t output, QsurfaceRole role, bool (*stopped)(),
              std::string& error);
    void Close();

    int32_t Width() const;                    // device pixels
    int32_t Height() const;                   // device pixels
    int32_t Pitch() const { return Width(); } // pixels from one row of a buffer to the next
    // What happened since the last poll (after display.Pump): a new size (Width, Height), or
    // the surface, its output or the compositor gone.
    QsurfaceChange Poll();
    // The pixels (0x00RRGGBB) of a buffer the compositor is done with, at the current size;
    // nullptr when it holds them all. Each buffer keeps what was drawn into it last, unless it
    // was just made (Fresh): then it holds nothing yet.
    uint32_t* Buffer();
    // Which of the buffers Buffer() gave (0 or 1), and whether it was just made.
    int32_t Slot() const;
    bool Fresh() const;
    // Shows the buffer Buffer() gave; only the rectangle (device pixels) differs from the one
    // shown before.
    void Show(int32_t left, int32_t top, int32_t width, int32_t height);
    void Show() { Show(0, 0, Width(), Height()); }

  private:
    WaylandDisplay* display = nullptr;
    QwaylandSurfaceState* state = nullptr;
};
