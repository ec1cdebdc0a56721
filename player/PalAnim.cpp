#include "player/PalAnim.h"

#include "player/FramePace.h"
#include "player/PlayerState.h"
#include "player/RandomPick.h"
#include "player/ShowScreen.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(Qpalette) == 768, "a palette is 256 entries of blue, green, red");

namespace {

constexpr int32_t FadeSteps = 20;
// The longest sleep after one fade step, in milliseconds: a show slowed down by its setting or
// the arrow keys still ends within 20 x 17 ms of the key that ended it. The shortest is one
// refresh (RefreshMs).
constexpr int32_t FadeStepMaxMs = 17;

void SetEntry(Qpalette& colours, int32_t i, int32_t red, int32_t green, int32_t blue) {
    uint8_t* entry = PalEntry(colours, i);
    entry[0] = uint8_t(blue);
    entry[1] = uint8_t(green);
    entry[2] = uint8_t(red);
}

} // namespace

uint8_t* PalEntry(Qpalette& colours, int32_t i) {
    return reinterpret_cast<uint8_t*>(&colours) + 3 * i;
}

int32_t BlendChannel(int32_t from, int32_t to, int32_t t) {
    return std::clamp(from + (to - from) * t / 1000, 0, 255);
}

void PalShift(Qpalette& colours, int32_t a, int32_t b, int32_t last) {
    int32_t count = last - std::max(a, b) + 1;
    if (count > 0) std::memmove(PalEntry(colours, b), PalEntry(colours, a), size_t(3 * count));
}

void PalZero(Qpalette& colours, int32_t a, int32_t b) {
    if (0 <= a && a <= b && b <= 255) std::memset(PalEntry(colours, a), 0, size_t(3 * (b - a + 1)));
}

void PalInit(Qplayer& show) {
    QpalAnim& pal = show.Palette;
    PalZero(pal.Colours, 0, 255);
    for (int32_t i = 1; i <= 255; ++i) {
        int32_t green = RandomBelow(show.Random, 20);
        int32_t blue = RandomBelow(show.Random, 40);
        SetEntry(pal.Colours, i, 0, green, blue);
    }
    pal.FromRed = pal.FromGreen = pal.FromBlue = 0;
    pal.ToRed = RandomBelow(show.Random, 96);
    pal.ToGreen = RandomBelow(show.Random, 96);
    pal.ToBlue = RandomBelow(show.Random, 96);
    pal.Length = 150;
    pal.Countdown = 0;
    pal.Upward = show.FirstRun ? false : RandomBelow(show.Random, 5) > 0;
    pal.Active = true;
}

void PalRetarget(Qplayer& show) {
    QpalAnim& pal = show.Palette;
    pal.FromRed = pal.ToRed;
    pal.FromGreen = pal.ToGreen;
    pal.FromBlue = pal.ToBlue;
    // While the first picture of a first run is on screen, plain random colours dominate.
    int32_t n = show.FirstRun && show.Sequencer.Started == 1 ? 35 : 12;
    int32_t k = RandomBelow(show.Random, n);
    if (k == 0) {
        pal.ToRed = pal.ToGreen = pal.ToBlue = 0;
        pal.Countdown = 0;
    } else if (k == 1) {
        pal.ToRed = 0;
        pal.ToGreen = 128;
        pal.ToBlue = 255;
    } else if (k == 2) {
        pal.ToRed = 255;
        pal.ToGreen = 255;
        pal.ToBlue = 0;
    } else if (k <= 7) {
        // Contrast: a dark colour goes to a bright one and a bright colour to a dark one.
        int32_t base = pal.FromRed + pal.FromGreen + pal.FromBlue <= 384 ? 128 : 0;
        pal.ToRed = base + RandomBelow(show.Random, 128);
        pal.ToGreen = base + RandomBelow(show.Random, 128);
        pal.ToBlue = base + RandomBelow(show.Random, 128);
    } else {
        pal.ToRed = RandomBelow(show.Random, 256);
        pal.ToGreen = RandomBelow(show.Random, 256);
        pal.ToBlue = RandomBelow(show.Random, 256);
    }
    pal.Step = 1;
}

void PalRetime(Qplayer& show) {
    QpalAnim& pal = show.Palette;
    pal.Length = std::max(RandomFrames(show, -1, 1), 6);
    pal.Countdown = RandomFrames(show, 2, 10);
}

void PalBlend(Qplayer& show) {
    QpalAnim& pal = show.Palette;
    int32_t e;
    if (pal.Upward) {
        PalShift(pal.Colours, 1, 2, 255);
        e = 1;
    } else {
        PalShift(pal.Colours, 2, 1, 255);
        e = 255;
    }
    int32_t t = pal.Step * 1000 / pal.Length;
    SetEntry(pal.Colours, e, BlendChannel(pal.FromRed, pal.ToRed, t),
             BlendChannel(pal.FromGreen, pal.ToGreen, t),
             BlendChannel(pal.FromBlue, pal.ToBlue, t));
}

void PalAdvance(Qplayer& show) {
    QpalAnim& pal = show.Palette;
    if (!pal.Active) return;
    pal.Countdown -= 1;
    if (pal.Step > pal.Length) {
        PalRetarget(show);
        if (pal.Countdown <= 0) PalRetime(show);
    }
    PalBlend(show);
    pal.Step += 1;
}

void PalShow(Qplayer& show) {
    if (show.Palette.Active) PutPalette(show, show.Palette.Colours);
}

void PalStep(Qplayer& show) {
    PalAdvance(show);
    PalShow(show);
}

void PalFadeOut(Qplayer& show) {
    QpalAnim& pal = show.Palette;
    for (int32_t step = 0; step < FadeSteps; ++step) {
        int32_t e;
        if (pal.Upward) {
            PalShift(pal.Colours, 1, 2, 255);
            e = 1;
        } else {
            // Only 2..254 move down here, so entry 254 keeps its colour next to its copy.
            PalShift(pal.Colours, 2, 1, 254);
            e = 255;
        }
        uint8_t* bytes = PalEntry(pal.Colours, 0);
        for (int32_t i = 0; i < 768; ++i)
            bytes[i] = uint8_t(bytes[i] * 90 / 100);
        PalZero(pal.Colours, e, e);
        PutPalette(show, pal.Colours);
        // A fast show still fades at most one step per refresh of the screen.
        PlayerSleep(std::clamp(show.FrameDelay, RefreshMs, FadeStepMaxMs));
    }
    BlankScreen(show);
}
