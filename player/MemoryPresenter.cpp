#include "player/MemoryPresenter.h"

#include "player/RateOverlay.h"

#include <unistd.h>

bool MemoryPresenter::Open(const uint8_t* screen, int32_t screenWidth, int32_t screenHeight) {
    index = screen;
    indexWidth = screenWidth;
    indexHeight = screenHeight;
    output.assign(size_t(width) * size_t(height), 0);
    ScaleSetup(scale, indexWidth, indexHeight, width, height);
    ScaleFill(scale, index, indexWidth, output.data(), width);
    RateDraw<uint8_t>(output.data(), width, scale, rate, 0, nullptr, 0, height);
    open = true;
    return true;
}

void MemoryPresenter::BlockIfDue() {
    if (blockFrom <= 0 || paletteSteps < blockFrom) return;
    blocked = true;
    for (;;)
        pause();
}

void MemoryPresenter::Present(int32_t top, int32_t rows) {
    BlockIfDue();
    int32_t outTop = 0, outRows = 0;
    ScaleRowsFor(scale, top, rows, outTop, outRows);
    if (outRows <= 0) return;
    ScaleRows(scale, index, indexWidth, output.data(), width, outTop, outRows);
    RateDraw<uint8_t>(output.data(), width, scale, rate, 0, nullptr, scale.Top + outTop, outRows);
}

void MemoryPresenter::SetPalette(const Qpalette& colours) {
    ++paletteSteps;
    BlockIfDue();
    palette = colours;
}

void MemoryPresenter::Resize(int32_t newWidth, int32_t newHeight) {
    width = newWidth;
    height = newHeight;
    resized = true;
}

QoutputState MemoryPresenter::Poll() {
    BlockIfDue();
    if (gone) return OutputGone;
    if (!resized) return OutputSame;
    resized = false;
    Open(index, indexWidth, indexHeight);
    return OutputResized;
}

void MemoryPresenter::Close() {
    BlockIfDue();
    open = false;
}
