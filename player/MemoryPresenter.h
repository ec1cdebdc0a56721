// MemoryPresenter: an output in memory only, for tests of the show and of how it ends.
//
// Its output has the size it is given; it copies the presented rows of the index screen into an
// 8-bit output, the rate drawn over them as on an 8-bit screen, and keeps the last palette, so a
// test reads exactly what a screen would show. It can also behave like a video library that
// hangs: from a given palette step on, every call blocks for good (the process's watchdog is
// then the only way out).
//
//   MemoryPresenter out(800, 600);
//   out.Open(0, 0); out.Attach(index); ...; out.Output()[y * 800 + x]; out.Palette();
#pragma once

#include "player/Presenter.h"

#include <atomic>
#include <vector>

class MemoryPresenter : public Qpresenter {
  public:
    MemoryPresenter(int32_t outWidth, int32_t outHeight) : size{outWidth, outHeight} {}

    // The size given to the constructor; the wish is not looked at.
    bool Open(int32_t wishWidth, int32_t wishHeight) override;
    void Attach(const uint8_t* index) override;
    void Present(int32_t top, int32_t rows) override;
    void SetPalette(const Qpalette& palette) override;
    QoutputState Poll() override;
    void Close() override;

    // From the given palette step on (1 = the first), each call blocks for good.
    void BlockFromPaletteStep(int32_t step) { blockFrom = step; }
    bool Blocked() const { return blocked; }
    // The next poll reports a resize to width x height, or the output gone.
    void Resize(int32_t newWidth, int32_t newHeight);
    void Vanish() { gone = true; }

    const std::vector<uint8_t>& Output() const { return output; } // pitch = Width()
    const Qpalette& Palette() const { return palette; }
    int32_t PaletteSteps() const { return paletteSteps; }
    bool IsOpen() const { return open; }

  private:
    void BlockIfDue();

    struct {
        int32_t width, height;
    } size;                         // the output's size from the next open or resize on
    const uint8_t* index = nullptr; // null until attached
    std::vector<uint8_t> output;
    Qpalette palette{};
    int32_t paletteSteps = 0;
    int32_t blockFrom = 0;
    std::atomic<bool> blocked{false};
    bool resized = false, gone = false, open = false;
};
