#include "player/Sequencer.h"

#include "framework/pack/ShowPicture.h"
#include "framework/runtime/TrackedResources.h"
#include "framework/settings/SharedSettings.h"
#include "player/FancyText.h"
#include "player/FolderPictures.h"
#include "player/PackIndex.h"
#include "player/PlayerState.h"
#include "player/RandomPick.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t RoundEven(double value) {
    return int32_t(std::nearbyint(value));
}

void StartTimeline(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    RevealCmd(show, RevealFree);
    RevealCmd(show, RevealStart);
    if (show.FirstPicture) {
        // The first picture starts on a black screen: one full reveal, then a short hold.
        seq.MaskLow = 0;
        seq.MaskHigh = 255;
        seq.PauseEnd = seq.PartialEnd;
        seq.FullEnd = seq.PartialEnd;
        seq.HoldEnd = seq.FullEnd + RandomFrames(show, 12, 12);
        show.FirstPicture = false;
    } else {
        seq.MaskLow = RandomBelow(show.Random, 128);
        seq.MaskHigh = seq.MaskLow + 128;
    }
}

bool NextPicture(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    if (!PreparePicture(show, seq.Picture)) return false;
    seq.Started += 1;
    seq.PartialEnd = RandomFrames(show, 8, 10);
    seq.PauseEnd = seq.PartialEnd + RandomFrames(show, 10, 10);
    seq.FullEnd = seq.PauseEnd + RandomFrames(show, 8, 10);
    const double hold = show.Choices.HoldSeconds;
    seq.HoldEnd =
        seq.FullEnd + RandomFrames(show, hold * (1 - HoldSpread), hold * (1 + HoldSpread));
    seq.Frame = 0;
    return true;
}

} // namespace

int32_t FramesFor(const Qplayer& show, int32_t ms) {
    return std::max(RoundEven(double(ms) / double(show.FrameDelay)), 1);
}

int32_t RandomFrames(Qplayer& show, double low, double high) {
    int32_t lo = RoundEven(low * 1000);
    int32_t hi = RoundEven(high * 1000);
    return FramesFor(show, lo + RandomBelow(show.Random, hi - lo + 1));
}

void SeqInit(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    ImgClear(seq.Picture);
    seq.Reveal = nullptr;
    seq.Frame = SeqFirstFrame;
    seq.Started = 0;
    RandomizeFromClock(show.Random);
    seq.PickerSeed = show.FirstRun ? 0 : RandomBelow(show.Random, SeedRange);
}

void SeqDone(Qplayer& show) {
    ImgFree(show.Sequencer.Picture);
    RevealCmd(show, RevealFree);
}

void SeqStep(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    seq.Frame += 1;
    if (seq.Frame <= 1) {
        StartTimeline(show);
    } else if (seq.Frame <= seq.PartialEnd) {
        seq.Progress = double(seq.Frame) / double(seq.PartialEnd);
        RevealCmd(show, RevealAdvance);
    } else if (seq.PauseEnd < seq.Frame && seq.Frame <= seq.FullEnd) {
        if (seq.MaskLow > 0 || seq.MaskHigh < 255) {
            RevealCmd(show, RevealFree);
            RevealCmd(show, RevealStart);
            seq.MaskLow = 0;
            seq.MaskHigh = 255;
        }
        seq.Progress = double(seq.Frame - seq.PauseEnd + 1) / double(seq.FullEnd - seq.PauseEnd);
        RevealCmd(show, RevealAdvance);
    } else if (seq.Frame > seq.HoldEnd) {
        // No picture ready yet (a photo still being read): the current one holds on, and the
        // next frame asks again.
        if (!NextPicture(show)) seq.Frame -= 1;
    }
}

void RevealCmd(Qplayer& show, int32_t mode) {
    Qsequencer& seq = show.Sequencer;
    const int32_t height = seq.Picture.height;
    switch (mode) {
    case RevealStart:
        seq.Reveal = new Qreveal{height / 2 + 1, height / 2};
        break;
    case RevealFree:
        delete seq.Reveal;
        seq.Reveal = nullptr;
        break;
    case RevealAdvance: {
        Qreveal& band = *seq.Reveal;
        double half = height * 0.5;
        double ext = half * seq.Progress;
        int32_t newTop = RoundEven(half - ext);
        int32_t newBottom = RoundEven(half + ext);
        CopyMasked(show.Screen, seq.Picture, 0, newTop, seq.MaskHigh, seq.MaskLow, newTop, 0,
                   band.Top - newTop, seq.Picture.width);
        CopyMasked(show.Screen, seq.Picture, 0, band.Bottom + 1, seq.MaskHigh, seq.MaskLow,
                   band.Bottom + 1, 0, newBottom - band.Bottom, seq.Picture.width);
        band.Top = newTop;
        band.Bottom = newBottom;
        break;
    }
    default:
        break;
    }
}

void CopyMasked(Qscreen& screen, const Qimage& picture, int32_t sx, int32_t sy, int32_t high,
                int32_t low, int32_t dy, int32_t dx, int32_t rows, int32_t cols) {
    if (screen.Index.empty()) return;
    uint8_t* index = screen.Index.data();
    const int32_t pitch = ShowWidth;
    const int32_t width = picture.width;
    const int32_t height = picture.height;
    sx = LimitInt(sx, 0, width - 1);
    sy = LimitInt(sy, 0, height - 1);
    cols = LimitInt(cols, 0, width - sx);
    rows = LimitInt(rows, 0, height - sy);
    dx = LimitInt(dx, 0, ShowWidth - 1);
    dy = LimitInt(dy, 0, ShowHeight - 1);
    if (dx + cols > ShowWidth) cols = ShowWidth - dx;
    if (dy + rows > ShowHeight) rows = ShowHeight - dy;
    if (cols > 0 && rows > 0) {
        const uint8_t* source = reinterpret_cast<const uint8_t*>(picture.data) +
                                size_t(sy) * size_t(width) + size_t(sx);
        uint8_t* target = index + size_t(dy) * size_t(pitch) + size_t(dx);
        for (int32_t r = 0; r < rows; ++r, source += width, target += pitch) {
            for (int32_t c = 0; c < cols; ++c) {
                uint8_t value = source[c];
                if (low <= value && value <= high) target[c] = value;
            }
        }
    }
    // Most steps of a fast show uncover no row: nothing to present then.
    if (screen.Output && rows > 0) screen.Output->Present(dy, rows);
}

void VaryPicture(Qplayer& show, Qimage& picture) {
    int32_t r = RandomBelow(show.Random, 3);
    if (r == 0)
        ImgMirror(picture, picture);
    else if (r == 1)
        ImgFlip(picture, picture);
    if (RandomBelow(show.Random, 3) == 0) AddCaption(show.Captions, show.Random, picture);
}

bool PreparePicture(Qplayer& show, Qimage& picture) {
    if (!TakeShowPicture(show, picture)) return false;
    VaryPicture(show, picture);
    return true;
}
