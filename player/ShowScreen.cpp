/*
 * Ties the index screen, the presenter that shows it and the user's input together on the show
 * object. OpenScreen makes the presenter, sizes the index screen after it and attaches the pixels;
 * PresentRows and PutPalette then pass changes on, and do nothing without a presenter. HandleInput
 * first follows the output, including resizes, then reads at most one input event. Whatever ends
 * the show here goes through EndShow, which sets show.Quit for the callers to see.
 */
#include "player/ShowScreen.h"

#include "framework/runtime/Trace.h"
#include "platform/QuitSignal.h"
#include "platform/StopWatchdog.h"
#include "player/PlayerState.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
constexpr int32_t HomeDelay = 17; // milliseconds, the Home key's speed
constexpr int32_t MinDelay = 1;   // milliseconds; the arrow keys stay within 1..1000
constexpr int32_t MaxDelay = 1000;
// What a window of the player's own opens at.
constexpr int32_t OwnWidth = 640;
constexpr int32_t OwnHeight = 480;

// A zero index screen of the output's size.
void MakeIndex(Qscreen& screen) {
    screen.Width = screen.Output->Width();
    screen.Height = screen.Output->Height();
    // The assignment may move the pixels in memory, so both callers attach Index.data() to the
    // presenter again afterwards.
    screen.Index.assign(size_t(screen.Width) * size_t(screen.Height), 0);
}

std::string SizeText(const Qscreen& screen) {
    return std::to_string(screen.Width) + " x " + std::to_string(screen.Height);
}

// The output changed size: the index screen is made again at the new size with the current
// picture on it, before the presenter reads it.
void FollowResize(Qplayer& show) {
    Qscreen& screen = show.Screen;
    MakeIndex(screen);
    TraceLine("Screen resized to " + SizeText(screen));
    SeqRedraw(show);
    screen.Output->Attach(screen.Index.data());
}
} // namespace

void PlayerSleep(int32_t ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into pause, so a signal that is not a quit signal only
    // interrupts the sleep, and the loop sleeps the rest.
    while (nanosleep(&pause, &pause) != 0 && !QuitSignalled()) {
    }
}

bool ShowInterrupted(Qplayer& show) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec& last = show.LastLook;
    // The nanosecond part may be negative and corrects the whole seconds: from 1.995 s to 2.007 s
    // gives 1000 - 988 = 12 ms.
    const int64_t sinceMs =
        int64_t(now.tv_sec - last.tv_sec) * 1000 + (now.tv_nsec - last.tv_nsec) / 1000000;
    // A quit signal is handled at once, without waiting for the interval to pass.
    if (QuitSignalled() || sinceMs >= ShowCheckMs) {
        show.LastLook = now;
        HandleInput(show);
    }
    return show.Quit;
}

void CountFrame(Qplayer& show) {
    QrateMeter& meter = show.Rate;
    if (!meter.Shown || !show.Screen.Output) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (meter.Frames == 0) meter.Since = now;
    ++meter.Frames;
    const double seconds =
        double(now.tv_sec - meter.Since.tv_sec) + double(now.tv_nsec - meter.Since.tv_nsec) / 1e9;
    if (seconds < 1) return;
    char text[32];
    // Frames - 1 intervals lie between the frame counted at Since and this one.
    std::snprintf(text, sizeof text, "%.1f fps", double(meter.Frames - 1) / seconds);
    show.Screen.Output->ShowRate(text);
    // This frame also opens the next measurement, so counting restarts at 1 and no interval
    // between frames is lost.
    meter.Frames = 1;
    meter.Since = now;
}

bool InWindow(const Qplayer& show) {
    const Qscreen& screen = show.Screen;
    return screen.Host != 0 || screen.OwnWindow ||
           (screen.Wayland.Used && screen.Wayland.Role == SurfaceBackground);
}

int32_t SpeedStep(int32_t value, int32_t percent) {
    // A delay of 5 at 10 percent truncates to 0; the minimum of 1 keeps the arrow keys working at
    // short delays.
    return std::max(value * percent / 100, 1);
}

bool OpenScreen(Qplayer& show) {
    Qscreen& screen = show.Screen;
    if (!screen.Output) {
        if (screen.Host == 0 && !screen.OwnWindow)
            TraceLine(std::string("Display: ") + (screen.Wayland.Used ? "Wayland" : "X11") + " (" +
                      screen.Wayland.Reason + ")");
        screen.Output =
            PresenterFor(screen.Host, !screen.OwnWindow, screen.Wayland, show.Rate.Shown);
    }
    if (!screen.Output->Open(OwnWidth, OwnHeight)) {
        // The reason is fetched before reset destroys the presenter that gives it.
        screen.Error = screen.Output->Error();
        screen.Output.reset();
        return false;
    }
    MakeIndex(screen);
    TraceLine("Screen " + SizeText(screen));
    screen.Output->Attach(screen.Index.data());
    return true;
}

void CloseScreen(Qplayer& show) {
    Qscreen& screen = show.Screen;
    if (!screen.Output) return;
    // The presenter is attached to the pixels of Index, so it is closed and destroyed before they
    // are cleared.
    screen.Output->Close();
    screen.Output.reset();
    screen.Index.clear();
    screen.Width = 0;
    screen.Height = 0;
}

void BlankScreen(Qplayer& show) {
    // The palette goes black first; clearing the rows first could show index 0 in a colour of the
    // old palette.
    PutPalette(show, Qpalette{});
    std::fill(show.Screen.Index.begin(), show.Screen.Index.end(), 0);
    PresentRows(show, 0, show.Screen.Height);
}

void PresentRows(Qplayer& show, int32_t top, int32_t rows) {
    if (show.Screen.Output) show.Screen.Output->Present(top, rows);
}

void PutPalette(Qplayer& show, const Qpalette& palette) {
    if (show.Screen.Output) show.Screen.Output->SetPalette(palette);
}

void ParkCursor(Qplayer& show) {
    Qscreen& screen = show.Screen;
    // A presenter with input of its own hides the pointer itself; Wayland lets no client move it.
    if (InWindow(show) || !screen.Output || screen.Output->HasInput()) return;
    InputHideCursor();
    InputParkCursor(screen.Mouse, screen.Width / 2, screen.Height / 2);
}

// May run more than once in a single HandleInput, for instance when a quit signal and a lost
// output coincide.
void EndShow(Qplayer& show) {
    show.Quit = true;
    WatchdogArm();
}

void HandleInput(Qplayer& show) {
    if (QuitSignalled()) EndShow(show);
    if (show.Screen.Output) {
        const QoutputState state = show.Screen.Output->Poll();
        if (state == OutputGone) {
            show.Screen.Gone = true;
            EndShow(show);
        }
        // Resizes are followed before the window check below, so a show in a window adapts too.
        if (state == OutputResized) FollowResize(show);
    }
    // Nobody types into a daemon's window: it only changes size or goes away.
    if (InWindow(show)) return;
    Qinput input{};
    Qpresenter* output = show.Screen.Output.get();
    const bool seen = output != nullptr && output->HasInput()
                          ? output->PollInput(show.Screen.Mouse, input)
                          : InputPoll(show.Screen.Mouse, input);
    if (!seen) return;
    int32_t& delay = show.FrameDelay;
    if (input.KeyDown) {
        if (input.Key == KeyUp)
            delay = std::clamp(delay - SpeedStep(delay, 10), MinDelay, MaxDelay);
        else if (input.Key == KeyDown)
            delay = std::clamp(delay + SpeedStep(delay, 10), MinDelay, MaxDelay);
        else if (input.Key == KeyHome)
            delay = HomeDelay;
        else
            EndShow(show);
        if (!show.Quit) TraceLine("Frame delay " + std::to_string(delay) + " ms");
    }
    if (input.ButtonDown || input.Moved) EndShow(show);
}
