#include "player/WaylandPresenter.h"

#include "framework/runtime/Trace.h"
#include "platform/QuitSignal.h"
#include "player/RateOverlay.h"

#include <algorithm>
#include <cstring>

namespace {

// The smallest rectangle holding both; an empty one counts for nothing.
QcolourRect Union(const QcolourRect& a, const QcolourRect& b) {
    if (a.Width <= 0 || a.Height <= 0) return b;
    if (b.Width <= 0 || b.Height <= 0) return a;
    const int32_t left = std::min(a.Left, b.Left), top = std::min(a.Top, b.Top);
    const int32_t right = std::max(a.Left + a.Width, b.Left + b.Width);
    const int32_t bottom = std::max(a.Top + a.Height, b.Top + b.Height);
    return {left, top, right - left, bottom - top};
}

} // namespace

int32_t WaylandOutputIndex(const std::vector<QwaylandOutput>& outputs, const std::string& name) {
    if (name.empty()) return outputs.empty() ? -1 : 0;
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].Name == name) return int32_t(i);
    return -1;
}

bool WaylandPresenter::Open(int32_t, int32_t) {
    index = nullptr;
    gone = resized = due = false;
    shown = 0;
    error.clear();
    if (!display.Open(error)) return false;
    const int32_t chosen = WaylandOutputIndex(display.Outputs(), outputName);
    if (chosen < 0) {
        error = outputName.empty() ? "the Wayland compositor has no output"
                                   : "the Wayland compositor has no output \"" + outputName + "\"";
        Close();
        return false;
    }
    if (!surface.Open(display, size_t(chosen), role, QuitSignalled, error)) {
        Close();
        return false;
    }
    width = surface.Width();
    height = surface.Height();
    const QwaylandOutput& shownOn = display.Outputs()[size_t(chosen)];
    TraceLine("Wayland output " + shownOn.Name + ": " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels, scale " + std::to_string(shownOn.Scale));
    return true;
}

void WaylandPresenter::Lacks(Behind& buffer) const {
    buffer.Rows.assign(size_t(height), true);
    buffer.AnyRow = height > 0;
    buffer.Palette = true;
    buffer.Zero = table[0];
}

void WaylandPresenter::Attach(const uint8_t* screen) {
    index = screen;
    colour.Reset(width, height);
    for (Behind& buffer : behind)
        Lacks(buffer);
    due = true;
    Draw();
}

void WaylandPresenter::Missed(int32_t top, int32_t rows) {
    for (Behind& buffer : behind) {
        std::fill(buffer.Rows.begin() + top, buffer.Rows.begin() + top + rows, true);
        buffer.AnyRow = true;
    }
    due = true;
}

void WaylandPresenter::Draw() {
    if (gone || index == nullptr || !due) return;
    // A size the compositor has just given (read by a pump in SetPalette) waits for Poll: the
    // buffers are then made at it, and the index screen and colours are still the old size's.
    if (surface.Width() != width || surface.Height() != height) return;
    uint32_t* pixels = surface.Buffer();
    if (pixels == nullptr) return;
    Behind& buffer = behind[surface.Slot()];
    // A new buffer holds nothing; one whose bars have another colour takes it whole.
    if (surface.Fresh() || buffer.Zero != table[0] || buffer.Rows.size() != size_t(height))
        Lacks(buffer);
    const QcolourImage image{reinterpret_cast<uint8_t*>(pixels), surface.Pitch() * 4, 4};
    QcolourRect written{0, 0, 0, 0};
    bool whole = true;
    for (int32_t top = 0; buffer.AnyRow && top < height;) {
        if (!buffer.Rows[size_t(top)]) {
            whole = false;
            ++top;
            continue;
        }
        int32_t end = top;
        while (end < height && buffer.Rows[size_t(end)])
            buffer.Rows[size_t(end++)] = false;
        written = Union(written, colour.Rows(index, image, top, end - top));
        top = end;
    }
    // Rows coloured whole already have the newest palette.
    if (buffer.Palette && !(whole && buffer.AnyRow))
        written = Union(written, colour.Palette(index, image));
    buffer.AnyRow = false;
    buffer.Palette = false;
    buffer.Zero = table[0];
    if (!rate.empty() && written.Height > 0) {
        const uint32_t paper = 0;
        RateDraw(pixels, surface.Pitch(), width, height, rate, uint32_t(0xFFFFFF), &paper,
                 written.Top, written.Height);
    }
    due = false;
    if (written.Width <= 0 || written.Height <= 0) return;
    surface.Show(written.Left, written.Top, written.Width, written.Height);
    ++shown;
}

void WaylandPresenter::Present(int32_t top, int32_t rows) {
    top = std::max(top, 0);
    rows = std::min(rows, height - top);
    if (gone || index == nullptr || rows <= 0) return;
    // Drawn with the palette step that follows in the same frame (or the next poll), so that a
    // frame goes out once, whole.
    Missed(top, rows);
}

void WaylandPresenter::SetPalette(const Qpalette& palette) {
    uint32_t next[256];
    PaletteTable(palette, next, RgbPixel);
    // A table set while no screen is attached still counts: the next one is coloured with it.
    if (!colour.SetTable(next)) return;
    std::memcpy(table, next, sizeof table);
    for (Behind& buffer : behind)
        buffer.Palette = true;
    due = true;
    if (gone) return;
    // The compositor's releases of earlier buffers are read first, so that one is free.
    display.Pump(0);
    Draw();
}

QoutputState WaylandPresenter::Poll() {
    if (!gone && !display.Pump(0)) gone = true;
    if (!gone) {
        const QsurfaceChange change = surface.Poll();
        if (change == SurfaceGone) gone = true;
        if (change == SurfaceResized) {
            // The show attaches an index screen of the new size next.
            index = nullptr;
            width = surface.Width();
            height = surface.Height();
            resized = true;
        }
    }
    if (gone) return OutputGone;
    Draw();
    const bool wasResized = resized;
    resized = false;
    return wasResized ? OutputResized : OutputSame;
}

bool WaylandPresenter::PollInput(QmouseOrigin& origin, Qinput& input) {
    input = Qinput{};
    QwaylandInput event{};
    if (!display.NextInput(event)) return false;
    switch (event.Kind) {
    case WaylandKey:
        input.KeyDown = true;
        // Any key but these three is one the show does not tell apart (SDL's "unknown").
        input.Key = event.Symbol == SymbolUp     ? KeyUp
                    : event.Symbol == SymbolDown ? KeyDown
                    : event.Symbol == SymbolHome ? KeyHome
                                                 : 0;
        break;
    case WaylandButton:
        input.ButtonDown = true;
        input.Button = event.X;
        break;
    case WaylandMotion:
        input.Moved = InputMovedFar(origin, event.X, event.Y);
        break;
    }
    input.Any = input.KeyDown || input.ButtonDown || input.Moved;
    return input.Any;
}

void WaylandPresenter::Close() {
    surface.Close();
    display.Close();
    index = nullptr;
    width = 0;
    height = 0;
}
