/*
 * Keeps the show's picture in memory: Attach hands over the index screen, and Present copies its
 * rows into the output and draws the rate over them. Resize only notes the new size; the next Poll
 * applies it through Open, which drops the attached screen, so nothing is copied until Attach is
 * called again.
 */
#include "player/MemoryPresenter.h"

#include "player/RateOverlay.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

bool MemoryPresenter::Open(int32_t, int32_t) {
    width = size.width;
    height = size.height;
    index = nullptr;
    output.assign(size_t(width) * size_t(height), 0);
    open = true;
    return true;
}

void MemoryPresenter::Attach(const uint8_t* screen) {
    index = screen;
    Present(0, height);
}

void MemoryPresenter::BlockIfDue() {
    if (blockFrom <= 0 || paletteSteps < blockFrom) return;
    blocked = true;
    for (;;)
        pause();
}

void MemoryPresenter::Present(int32_t top, int32_t rows) {
    BlockIfDue();
    top = std::max(top, 0);
    // Rows past the bottom are cut: top 590 and rows 20 at height 600 leave 10.
    rows = std::min(rows, height - top);
    if (index == nullptr || rows <= 0) return;
    const size_t from = size_t(top) * size_t(width);
    std::memcpy(output.data() + from, index + from, size_t(rows) * size_t(width));
    RateDraw<uint8_t>(output.data(), width, width, height, rate, 0, nullptr, top, rows);
}

void MemoryPresenter::SetPalette(const Qpalette& colours) {
    // Counted before the check, so with blockFrom 1 the first call already blocks and its palette
    // is not stored.
    ++paletteSteps;
    BlockIfDue();
    palette = colours;
}

void MemoryPresenter::Resize(int32_t newWidth, int32_t newHeight) {
    size = {newWidth, newHeight};
    resized = true;
}

QoutputState MemoryPresenter::Poll() {
    BlockIfDue();
    if (gone) return OutputGone;
    if (!resized) return OutputSame;
    resized = false;
    Open(size.width, size.height);
    return OutputResized;
}

void MemoryPresenter::Close() {
    BlockIfDue();
    open = false;
}
