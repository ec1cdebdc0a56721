/*
 * Runs the show one frame at a time as a timeline: a partial reveal through a window of index
 * values, a pause, a full reveal, a hold, then the next picture. SeqStep compares the frame
 * counter with end frames that NextPicture draws at random, and RevealCmd widens a band of rows
 * from the middle of the screen. RevealRows copies the newly uncovered rows into the index screen
 * and has the output present them. The sequencer owns its picture and band: SeqInit comes before
 * the first step, and SeqDone frees both.
 */
#include "player/Sequencer.h"

#include "framework/runtime/Trace.h"
#include "framework/runtime/TrackedResources.h"
#include "framework/settings/SharedSettings.h"
#include "player/FancyText.h"
#include "player/PlayerState.h"
#include "player/RandomPick.h"
#include "player/ShowSource.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds the first picture of a playback stays: it starts on a black screen and has one
// reveal only, so it gives way sooner than the others; never later than the hold chosen.
constexpr double FirstHoldSeconds = 12;

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int32_t RoundEven(double value) {
    return int32_t(std::nearbyint(value));
}

void StartTimeline(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    // RevealStart allocates a band without deleting an old one, so RevealFree has to run first.
    RevealCmd(show, RevealFree);
    RevealCmd(show, RevealStart);
    if (show.FirstPicture) {
        // The first picture starts on a black screen: one full reveal, then a short hold.
        seq.MaskLow = 0;
        seq.MaskHigh = 255;
        // With PauseEnd and FullEnd both at PartialEnd, SeqStep never enters its second reveal for
        // this picture.
        seq.PauseEnd = seq.PartialEnd;
        seq.FullEnd = seq.PartialEnd;
        const double hold = std::min(FirstHoldSeconds, double(show.Choices.HoldSeconds));
        seq.HoldEnd = seq.FullEnd + RandomFrames(show, hold, hold);
        show.FirstPicture = false;
    } else {
        // A window such as 40 to 168 lets only those index values through; the other pixels keep
        // what the screen showed before until the full reveal. A start of at most 127 keeps the
        // upper end within 255.
        seq.MaskLow = RandomBelow(show.Random, 128);
        seq.MaskHigh = seq.MaskLow + 128;
    }
}

bool SameSize(const Qscale& fit) {
    return fit.SourceWidth == fit.OutWidth && fit.SourceHeight == fit.OutHeight;
}

std::string SizeText(int32_t width, int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Where the current picture sits on the screen, with a trace line naming both sizes.
void FitPicture(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    const Qscreen& screen = show.Screen;
    if (seq.Picture.data == nullptr || screen.Width <= 0 || screen.Height <= 0) return;
    ScaleSetup(seq.Fit, seq.Picture.width, seq.Picture.height, screen.Width, screen.Height);
    seq.Row.assign(size_t(screen.Width), 0);
    const Qscale& fit = seq.Fit;
    TraceLine("Picture " + SizeText(fit.SourceWidth, fit.SourceHeight) +
              (SameSize(fit) ? ", 1:1"
                             : ", fitted to " + SizeText(fit.Width, fit.Height) + " at " +
                                   std::to_string(fit.Left) + ", " + std::to_string(fit.Top)) +
              ", on the screen of " + SizeText(screen.Width, screen.Height));
}

bool NextPicture(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    seq.Suits = QpictureSuits{};
    if (!PreparePicture(show, seq.Picture, seq.Suits, seq.Varied)) return false;
    FitPicture(show);
    seq.Started += 1;
    seq.PartialEnd = RandomFrames(show, 8, 10);
    seq.PauseEnd = seq.PartialEnd + RandomFrames(show, 10, 10);
    seq.FullEnd = seq.PauseEnd + RandomFrames(show, 8, 10);
    const double hold = show.Choices.HoldSeconds;
    seq.HoldEnd =
        seq.FullEnd + RandomFrames(show, hold * (1 - HoldSpread), hold * (1 + HoldSpread));
    // The next increment in SeqStep makes this 1, which starts the new timeline.
    seq.Frame = 0;
    return true;
}

// A stand-in gives way to the picture it stood for, in the same timeline; the band already
// revealed shows the new picture at once. Only a first picture stands in, revealed over the
// full range of values, so the band copied again leaves nothing of the stand-in.
void ReplaceStandIn(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    if (seq.Picture.data == nullptr || !TakeReplacement(show, seq.Picture)) return;
    VaryAlike(show, seq.Picture, seq.Varied);
    FitPicture(show);
    if (seq.Reveal != nullptr && seq.Reveal->Bottom >= seq.Reveal->Top)
        RevealRows(show, seq.Reveal->Top, seq.Reveal->Bottom - seq.Reveal->Top + 1, seq.MaskLow,
                   seq.MaskHigh);
}

} // namespace

int32_t FramesFor(const Qplayer& show, int32_t ms) {
    // At a FrameDelay of 40, 10000 ms make 250 frames; the minimum of 1 keeps very short times
    // from giving zero frames.
    return std::max(RoundEven(double(ms) / double(show.FrameDelay)), 1);
}

int32_t RandomFrames(Qplayer& show, double low, double high) {
    int32_t lo = RoundEven(low * 1000);
    int32_t hi = RoundEven(high * 1000);
    // Both ends are included; equal ends leave a single choice and so a fixed length, as for the
    // 10 second pause.
    return FramesFor(show, lo + RandomBelow(show.Random, hi - lo + 1));
}

void SeqInit(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    ImgClear(seq.Picture);
    // The pointer is dropped without a delete, so a sequencer that has run needs SeqDone before it
    // is set up again.
    seq.Reveal = nullptr;
    seq.Varied = Qvariation{};
    seq.Frame = SeqFirstFrame;
    seq.Started = 0;
    RandomizeFromClock(show.Random);
    seq.PickerSeed = show.FirstRun ? 0 : RandomBelow(show.Random, SeedRange);
}

void SeqDone(Qplayer& show) {
    ImgFree(show.Sequencer.Picture);
    RevealCmd(show, RevealFree);
}

void SeqRedraw(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    if (seq.Picture.data == nullptr) return;
    FitPicture(show);
    RevealRows(show, 0, show.Screen.Height, 0, 255);
    if (seq.Reveal != nullptr) *seq.Reveal = Qreveal{0, show.Screen.Height - 1};
}

void SeqStep(Qplayer& show) {
    Qsequencer& seq = show.Sequencer;
    ReplaceStandIn(show);
    seq.Frame += 1;
    if (seq.Frame <= 1) {
        StartTimeline(show);
    } else if (seq.Frame <= seq.PartialEnd) {
        seq.Progress = double(seq.Frame) / double(seq.PartialEnd);
        RevealCmd(show, RevealAdvance);
    } else if (seq.PauseEnd < seq.Frame && seq.Frame <= seq.FullEnd) {
        // True only on the first frame of the full reveal: the band restarts empty and the mask
        // opens to all values, so later frames just widen the band.
        if (seq.MaskLow > 0 || seq.MaskHigh < 255) {
            RevealCmd(show, RevealFree);
            RevealCmd(show, RevealStart);
            seq.MaskLow = 0;
            seq.MaskHigh = 255;
        }
        // The branch condition keeps the divisor at 1 or more. With PauseEnd 450 and FullEnd 650,
        // frame 451 gives 2/200 and frame 649 already gives 200/200.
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
    const int32_t height = show.Screen.Height;
    switch (mode) {
    case RevealStart:
        // Both band ends are inclusive, so this is an empty band: a height of 480 gives Top 241
        // and Bottom 240.
        seq.Reveal = new Qreveal{height / 2 + 1, height / 2};
        break;
    case RevealFree:
        delete seq.Reveal;
        seq.Reveal = nullptr;
        break;
    case RevealAdvance: {
        // Needs a band from RevealStart. With height 480 and Progress 0.25 the band becomes 180 to
        // 300; starting from the empty band, that copies rows 180 to 240 and then 241 to 300.
        // Later steps copy only the rows added at either end.
        Qreveal& band = *seq.Reveal;
        double half = height * 0.5;
        double ext = half * seq.Progress;
        int32_t newTop = RoundEven(half - ext);
        int32_t newBottom = RoundEven(half + ext);
        RevealRows(show, newTop, band.Top - newTop, seq.MaskLow, seq.MaskHigh);
        RevealRows(show, band.Bottom + 1, newBottom - band.Bottom, seq.MaskLow, seq.MaskHigh);
        band.Top = newTop;
        band.Bottom = newBottom;
        break;
    }
    default:
        break;
    }
}

namespace {

// Pixels whose value lies outside low to high, both ends included, leave the target as it was.
void CopyMaskedRow(const uint8_t* source, uint8_t* target, int32_t count, int32_t low,
                   int32_t high) {
    for (int32_t c = 0; c < count; ++c) {
        const uint8_t value = source[c];
        if (low <= value && value <= high) target[c] = value;
    }
}

} // namespace

// Mind the argument order: high comes before low, and the target takes row before column while the
// source takes column before row. Picture and index screen are both read as one byte per pixel
// with no padding between rows.
void CopyMasked(Qscreen& screen, const Qimage& picture, int32_t sx, int32_t sy, int32_t high,
                int32_t low, int32_t dy, int32_t dx, int32_t rows, int32_t cols) {
    if (screen.Index.empty()) return;
    uint8_t* index = screen.Index.data();
    const int32_t pitch = screen.Width;
    const int32_t width = picture.width;
    const int32_t height = picture.height;
    sx = LimitInt(sx, 0, width - 1);
    sy = LimitInt(sy, 0, height - 1);
    cols = LimitInt(cols, 0, width - sx);
    rows = LimitInt(rows, 0, height - sy);
    dx = LimitInt(dx, 0, screen.Width - 1);
    dy = LimitInt(dy, 0, screen.Height - 1);
    if (dx + cols > screen.Width) cols = screen.Width - dx;
    if (dy + rows > screen.Height) rows = screen.Height - dy;
    if (cols > 0 && rows > 0) {
        const uint8_t* source = reinterpret_cast<const uint8_t*>(picture.data) +
                                size_t(sy) * size_t(width) + size_t(sx);
        uint8_t* target = index + size_t(dy) * size_t(pitch) + size_t(dx);
        for (int32_t r = 0; r < rows; ++r, source += width, target += pitch)
            CopyMaskedRow(source, target, cols, low, high);
    }
    // Most steps of a fast show uncover no row: nothing to present then.
    if (screen.Output && rows > 0) screen.Output->Present(dy, rows);
}

void RevealRows(Qplayer& show, int32_t top, int32_t rows, int32_t low, int32_t high) {
    Qsequencer& seq = show.Sequencer;
    Qscreen& screen = show.Screen;
    if (seq.Picture.data == nullptr || screen.Index.empty()) return;
    if (SameSize(seq.Fit)) {
        CopyMasked(screen, seq.Picture, 0, top, high, low, top, 0, rows, seq.Picture.width);
        return;
    }
    // Taken before top is clipped, so rows above the screen are cut off instead of shifting the
    // range: top -5 with 10 rows leaves rows 0 to 4.
    const int32_t end = std::min(top + rows, screen.Height);
    top = std::max(top, 0);
    if (end <= top) return;
    uint8_t* row = seq.Row.data();
    uint8_t* target = screen.Index.data() + size_t(top) * size_t(screen.Width);
    for (int32_t y = top; y < end; ++y, target += screen.Width) {
        ScaleLine(seq.Fit, seq.Picture.data, seq.Picture.width, y, row);
        CopyMaskedRow(row, target, screen.Width, low, high);
    }
    if (screen.Output) screen.Output->Present(top, end - top);
}

namespace {

// A turn of 2 leaves the picture as it is, so the three draws in VaryPicture mean mirror, flip and
// unchanged.
void Turn(Qimage& picture, int32_t turn) {
    if (turn == 0)
        ImgMirror(picture, picture);
    else if (turn == 1)
        ImgFlip(picture, picture);
}

} // namespace

Qvariation VaryPicture(Qplayer& show, Qimage& picture, const QpictureSuits& suits) {
    Qvariation varied;
    if (suits.Turn) varied.Turn = RandomBelow(show.Random, 3);
    Turn(picture, varied.Turn);
    varied.Caption = suits.Caption && RandomBelow(show.Random, 3) == 0;
    // The caption goes on after the turn; the other way round its text would be mirrored or
    // flipped too.
    if (varied.Caption) AddCaption(show.Captions, show.Random, picture);
    return varied;
}

void VaryAlike(Qplayer& show, Qimage& picture, const Qvariation& varied) {
    Turn(picture, varied.Turn);
    if (varied.Caption) AddCaption(show.Captions, show.Random, picture);
}

bool PreparePicture(Qplayer& show, Qimage& picture, QpictureSuits& suits, Qvariation& varied) {
    if (!TakeShowPicture(show, picture, suits)) return false;
    varied = VaryPicture(show, picture, suits);
    return true;
}
