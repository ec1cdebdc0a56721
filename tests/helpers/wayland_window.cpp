// An ordinary Wayland window of another program, for the tests of the show on a Wayland
// desktop: it fills itself with one colour (0x00RRGGBB, its first argument, in hexadecimal),
// writes "ready" once it is shown, and then one line per key it receives ("key 0x61"), until
// SIGTERM or the compositor ends it.
#include "platform/WaylandDisplay.h"
#include "platform/WaylandSurface.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

volatile std::sig_atomic_t stopped = 0;

bool Stopped() {
    return stopped != 0;
}

bool Paint(WaylandSurface& surface, uint32_t colour) {
    uint32_t* pixels = surface.Buffer();
    if (pixels == nullptr) return false;
    for (size_t i = 0; i < size_t(surface.Pitch()) * size_t(surface.Height()); ++i)
        pixels[i] = colour;
    surface.Show();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const uint32_t colour = uint32_t(std::strtoul(argv[1], nullptr, 16));
    std::signal(SIGTERM, [](int) { stopped = 1; });
    WaylandDisplay display;
    WaylandSurface surface;
    std::string error;
    if (!display.Open(error) || !surface.Open(display, 0, SurfaceWindow, Stopped, error)) {
        std::fprintf(stderr, "wayland_window: %s\n", error.c_str());
        return 1;
    }
    bool painted = false;
    while (!Stopped() && display.Pump(20)) {
        const QsurfaceChange change = surface.Poll();
        if (change == SurfaceGone) break;
        if (change == SurfaceResized || !painted) {
            painted = Paint(surface, colour);
            if (painted) std::printf("ready %dx%d\n", surface.Width(), surface.Height());
        }
        QwaylandInput input{};
        while (display.NextInput(input))
            if (input.Kind == WaylandKey) std::printf("key 0x%x\n", input.Symbol);
        std::fflush(stdout);
    }
    return 0;
}
