// The presenters behind the show's seam: SDL's (on its dummy driver, with its input), the one
// for a lent window (Xlib only, on Xvfb, in each pixel format it serves) and the memory one.
#include "DummyScreen.h"
#include "framework/runtime/TrackedResources.h"
#include "platform/HostWindow.h"
#include "player/MemoryPresenter.h"
#include "player/OwnWindowPresenter.h"
#include "player/PalAnim.h"
#include "player/RateOverlay.h"
#include "player/SDL.h"
#include "player/WindowPresenter.h"
#include "tests/support/SdlLibrary.h"
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {

using SdlInputTest = SdlDummyPlayer;
using SdlScreen = SdlDummyPlayer;

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = Uint16(x);
    e.motion.y = Uint16(y);
    return e;
}

Qinput Poll(QmouseOrigin& mouse) {
    Qinput input{};
    input.Key = -1;
    input.Button = -1;
    bool result = InputPoll(mouse, input);
    EXPECT_EQ(result, input.Any);
    return input;
}

TEST_F(SdlInputTest, MouseMovesCountFromTheFirstPositionSeen) {
    struct Step {
        int x, y;
        bool moved;
    };
    // The first event only records the origin, whatever its distance from anything.
    const Step steps[] = {{100, 100, false}, {132, 100, false}, {133, 100, true}, {100, 67, true},
                          {120, 120, false}, {68, 132, false},  {100, 133, true}};
    for (const Step& s : steps) {
        SDL_Event e = Motion(s.x, s.y);
        SDL_PushEvent(&e);
        Qinput input = Poll(screen.Mouse);
        EXPECT_EQ(input.Moved, s.moved) << s.x << "," << s.y;
        EXPECT_EQ(input.Any, s.moved);
    }
    EXPECT_EQ(screen.Mouse.FirstX, 100);
    EXPECT_EQ(screen.Mouse.FirstY, 100);
}

TEST_F(SdlInputTest, KeysButtonsAndCloseRequests) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_UP;
    SDL_PushEvent(&key);
    Qinput input = Poll(screen.Mouse);
    EXPECT_TRUE(input.Any && input.KeyDown);
    EXPECT_EQ(input.Key, KeyUp);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    input = Poll(screen.Mouse);
    EXPECT_TRUE(input.Any && input.KeyDown);
    EXPECT_EQ(input.Key, KeyEscape);

    const std::pair<int, int32_t> buttons[] = {{SDL_BUTTON_LEFT, 0},
                                               {SDL_BUTTON_MIDDLE, 2},
                                               {SDL_BUTTON_RIGHT, 1},
                                               {SDL_BUTTON_WHEELUP, 0}};
    for (auto [sdl, ours] : buttons) {
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = Uint8(sdl);
        SDL_PushEvent(&press);
        input = Poll(screen.Mouse);
        EXPECT_TRUE(input.Any && input.ButtonDown);
        EXPECT_EQ(input.Button, ours) << sdl;
    }
}

TEST_F(SdlInputTest, ReleasesAndOtherEventsReportNothing) {
    for (Uint8 type : {Uint8(SDL_KEYUP), Uint8(SDL_MOUSEBUTTONUP), Uint8(SDL_ACTIVEEVENT)}) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
        Qinput input = Poll(screen.Mouse);
        EXPECT_FALSE(input.Any || input.KeyDown || input.ButtonDown || input.Moved);
        EXPECT_EQ(input.Key, -1); // left as it was
    }
    EXPECT_FALSE(Poll(screen.Mouse).Any); // nothing pending
}

TEST_F(SdlInputTest, ParkingTheCursorNeverCountsAsAMove) {
    SDL_Event e = Motion(10, 10);
    SDL_PushEvent(&e);
    Poll(screen.Mouse);
    InputParkCursor(screen.Mouse, 656, 496);
    EXPECT_FALSE(Poll(screen.Mouse).Any);
    // The parked position, as SDL clamps it to the screen, is the new origin: the user's own
    // moves count from there.
    EXPECT_EQ(screen.Mouse.FirstX, 639);
    EXPECT_EQ(screen.Mouse.FirstY, 479);
    e = Motion(639 - 32, 479);
    SDL_PushEvent(&e);
    EXPECT_FALSE(Poll(screen.Mouse).Any);
    e = Motion(639 - 33, 479);
    SDL_PushEvent(&e);
    EXPECT_TRUE(Poll(screen.Mouse).Moved);
}

// Writes a ramp into index rows 10..12 of the open screen.
void WriteBand(uint8_t* index) {
    for (int32_t y = 10; y < 13; ++y)
        for (int32_t x = 0; x < ShowWidth; ++x)
            index[y * ShowWidth + x] = uint8_t(x + y);
}

TEST_F(SdlScreen, SdlIndexRowsReachTheOutputOnlyWhenPresentedInThePalettesColours) {
    Qpalette palette{};
    for (int32_t i = 0; i < 256; ++i)
        PalEntry(palette, i)[2] = uint8_t(i); // entry i: red i
    PutPalette(show, palette);
    WriteBand(Pixels());
    SDL_Surface* surface = static_cast<SdlPresenter&>(*screen.Output).Surface();
    // The dummy driver knows no desktop size: the output is the size wished for, 32-bit and
    // coloured by the presenter on the classic library, 8-bit and coloured by SDL's physical
    // palette on sdl12-compat (the surface then keeps the indices).
    ASSERT_EQ(surface->w, 640);
    ASSERT_EQ(surface->h, 480);
    const bool paletted = MappedSdl(getpid()).find("sdl12-compat") != std::string::npos;
    ASSERT_EQ(surface->format->BytesPerPixel, paletted ? 1 : 4);
    const auto output = [&](int32_t x, int32_t y) -> uint32_t {
        if (paletted) return static_cast<uint8_t*>(surface->pixels)[y * surface->pitch + x];
        return static_cast<uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    };
    // What the surface holds for index `value` under a palette of red ramps, `rising` (entry i:
    // red i) or falling (red 255 - i).
    const auto red = [&](int32_t value, bool rising = true) -> uint32_t {
        if (paletted) return uint32_t(value);
        return SDL_MapRGB(surface->format, uint8_t(rising || value == 0 ? value : 255 - value), 0,
                          0);
    };
    EXPECT_EQ(output(5, 11), red(0)) << "written rows showed before they were presented";
    PresentRows(show, 10, 3);
    for (int32_t y = 9; y < 14; ++y)
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(output(x, y), red(y >= 10 && y < 13 ? uint8_t(x + y) : 0)) << x << "," << y;
    // A palette step re-colours them.
    for (int32_t i = 1; i < 256; ++i)
        PalEntry(palette, i)[2] = uint8_t(255 - i);
    PutPalette(show, palette);
    EXPECT_EQ(output(100, 11), red(111, false));
    EXPECT_EQ(output(100, 50), red(0, false));
}

TEST(MemoryPresenter, CopiesPresentedRowsAndFollowsResizes) {
    MemoryPresenter out(64, 48);
    ASSERT_TRUE(out.Open(640, 480));
    EXPECT_EQ(out.Width(), 64) << "the output's size, not the wish";
    EXPECT_EQ(out.Height(), 48);
    std::vector<uint8_t> index(64 * 48, 0);
    out.Attach(index.data());
    for (int32_t y = 10; y < 20; ++y)
        for (int32_t x = 0; x < 64; ++x)
            index[size_t(y * 64 + x)] = uint8_t(x + y);
    EXPECT_EQ(out.Output()[15 * 64 + 10], 0) << "showed before it was presented";
    out.Present(10, 10);
    for (int32_t y = 9; y < 21; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(out.Output()[size_t(y * 64 + x)], y >= 10 && y < 20 ? x + y : 0);
    out.Resize(30, 20);
    EXPECT_EQ(out.Poll(), OutputResized);
    EXPECT_EQ(out.Width(), 30);
    EXPECT_EQ(out.Height(), 20);
    out.Present(0, 20); // the old index screen is not read any more
    std::vector<uint8_t> smaller(30 * 20, 5);
    out.Attach(smaller.data());
    EXPECT_EQ(out.Output(), smaller) << "an attached screen shows whole at once";
    EXPECT_EQ(out.Poll(), OutputSame);
    out.Vanish();
    EXPECT_EQ(out.Poll(), OutputGone);
}

TEST(SDLNeedsLock, FlagsAndOffsetDecide) {
    SDL_Surface surface{};
    EXPECT_FALSE(SD_NeedsLock(&surface));
    for (Uint32 flag : {Uint32(SDL_HWSURFACE), Uint32(SDL_ASYNCBLIT), Uint32(SDL_RLEACCEL)}) {
        surface.flags = flag;
        EXPECT_TRUE(SD_NeedsLock(&surface)) << flag;
    }
    surface.flags = SDL_FULLSCREEN | SDL_HWPALETTE | SDL_DOUBLEBUF;
    EXPECT_FALSE(SD_NeedsLock(&surface));
    surface.offset = 640;
    EXPECT_TRUE(SD_NeedsLock(&surface));
}

// The frame rate is white on black on both libraries: with it, sdl12-compat's surface is a
// 32-bit one too, where an 8-bit one would have no colour that the palette does not move.
TEST(SdlPresenter, TheFrameRateIsWhiteOnBlackWhateverThePalette) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlPresenter out(false, true);
    ASSERT_TRUE(out.Open(640, 480)) << out.Error();
    std::vector<uint8_t> index(640 * 480, 200);
    out.Attach(index.data());
    Qpalette palette{};
    for (int32_t i = 1; i < 256; ++i)
        PalEntry(palette, i)[1] = uint8_t(i); // entry i: green i
    out.SetPalette(palette);
    out.ShowRate("1");
    const SDL_Surface* surface = out.Surface();
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const auto at = [&](int32_t x, int32_t y) {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    };
    const QrateBox box = RateBox(640, 480, "1");
    EXPECT_EQ(at(box.Left + 4, box.Top + 2), SDL_MapRGB(surface->format, 255, 255, 255));
    EXPECT_EQ(at(box.Left, box.Top), SDL_MapRGB(surface->format, 0, 0, 0));
    EXPECT_EQ(at(320, 240), SDL_MapRGB(surface->format, 0, 200, 0));
    out.Close();
}

TEST(SdlPresenter, FailingVideoStartLeavesNoVideoUp) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    SdlPresenter out(true);
    EXPECT_FALSE(out.Open(640, 480));
    EXPECT_FALSE(out.Error().empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    unsetenv("SDL_VIDEODRIVER");
}

// A server's screen and further arguments: its depth, and whether it offers shared memory.
struct ServerKind {
    const char* screen;
    std::vector<std::string> more;
};
// Test names show the server, not the record's bytes.
void PrintTo(const ServerKind& kind, std::ostream* out) {
    *out << kind.screen << (kind.more.empty() ? "" : " without MIT-SHM");
}

// A lent window on a private server of the given kind, with another client keeping it.
class WindowPresenterTest : public ::testing::TestWithParam<ServerKind> {
  public:
    Xvfb server{GetParam().screen, GetParam().more};
    Display* display = nullptr;
    Window window = 0;

    void SetUp() override {
        ASSERT_TRUE(server.Running());
        setenv("DISPLAY", server.Display().c_str(), 1);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0,
                                     WhitePixel(display, DefaultScreen(display)));
        XMapWindow(display, window);
        XSync(display, False);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
        unsetenv("DISPLAY");
    }
    // The colour of window pixel (x, y) as 0xRRGGBB, whatever the server's pixel format.
    uint32_t Rgb(int x, int y) {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0xFFFFFFFF;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        const auto channel = [&](unsigned long mask) {
            int shift = 0, bits = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            while (((mask >> (shift + bits)) & 1) != 0)
                ++bits;
            const uint32_t value = uint32_t((pixel & mask) >> shift);
            return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
        };
        const uint32_t rgb = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                             channel(image->blue_mask);
        XDestroyImage(image);
        return rgb;
    }
};

TEST_P(WindowPresenterTest, ColoursRowsInThePaletteAndFollowsTheWindow) {
    WindowPresenter out(window);
    ASSERT_TRUE(out.Open(640, 480)) << out.Error();
    // The window's size, whatever was wished for.
    ASSERT_EQ(out.Width(), 400);
    ASSERT_EQ(out.Height(), 300);
    std::vector<uint8_t> index(400 * 300);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 400; ++x)
            index[size_t(y * 400 + x)] = y < 150 ? 1 : 2;
    Qpalette palette{};
    uint8_t* entries = reinterpret_cast<uint8_t*>(&palette);
    entries[3 * 1 + 2] = 0xF8; // entry 1 red, entry 2 blue: exact in 16 bits too
    entries[3 * 2 + 0] = 0xF8;
    out.SetPalette(palette);
    EXPECT_EQ(Rgb(200, 50), Rgb(0, 0)) << "drawn before a screen was attached";
    EXPECT_NE(Rgb(200, 50), 0xF80000u) << "drawn before a screen was attached";
    out.Attach(index.data());
    EXPECT_EQ(Rgb(0, 0), 0xF80000u);
    EXPECT_EQ(Rgb(399, 299), 0x0000F8u);
    // Changed rows show once presented, pixel for pixel.
    for (int32_t x = 0; x < 400; ++x)
        index[size_t(200 * 400 + x)] = x % 2 == 0 ? 1 : 2;
    EXPECT_EQ(Rgb(200, 200), 0x0000F8u) << "showed before it was presented";
    out.Present(200, 1);
    EXPECT_EQ(Rgb(200, 200), 0xF80000u);
    EXPECT_EQ(Rgb(201, 200), 0x0000F8u);
    EXPECT_EQ(Rgb(200, 201), 0x0000F8u);
    // A palette step re-colours everything.
    entries[3 * 1 + 1] = 0xFC;
    out.SetPalette(palette);
    EXPECT_EQ(Rgb(200, 50), 0xF8FC00u);
    EXPECT_EQ(Rgb(200, 200), 0xF8FC00u);

    XResizeWindow(display, window, 600, 300);
    XSync(display, False);
    ASSERT_TRUE(WaitFor([&] { return out.Poll() == OutputResized; }, 10000));
    EXPECT_EQ(out.Width(), 600);
    EXPECT_EQ(out.Height(), 300);
    std::vector<uint8_t> wider(600 * 300, 2);
    out.Attach(wider.data());
    EXPECT_EQ(Rgb(599, 150), 0x0000F8u) << "the new screen was not shown whole";
    EXPECT_EQ(out.Poll(), OutputSame);

    XDestroyWindow(display, window);
    XSync(display, False);
    ASSERT_TRUE(WaitFor([&] { return out.Poll() == OutputGone; }, 10000));
    out.Close();
}

// The bars of index 0 are re-coloured only when entry 0's colour changes, and what lies
// between them at every palette step; the rows a reveal rewrote are coloured whole.
TEST_P(WindowPresenterTest, BarsOfIndexZeroKeepTheirColourUntilEntryZeroChanges) {
    WindowPresenter out(window);
    ASSERT_TRUE(out.Open(400, 300)) << out.Error();
    std::vector<uint8_t> index(400 * 300, 0);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 100; x < 300; ++x)
            index[size_t(y * 400 + x)] = x == 200 ? 0 : 3; // a zero inside the picture too
    Qpalette palette{};
    uint8_t* entries = reinterpret_cast<uint8_t*>(&palette);
    const auto step = [&](uint8_t zeroRed, uint8_t threeBlue) {
        entries[0 + 2] = zeroRed;
        entries[3 * 3 + 0] = threeBlue;
        out.SetPalette(palette);
    };
    out.Attach(index.data());
    step(0, 0x80);
    EXPECT_EQ(Rgb(150, 10), 0x000080u);
    EXPECT_EQ(Rgb(50, 10), 0u);
    step(0x80, 0x80); // entry 0 changes: bars and the zero inside take the new colour
    for (const int x : {0, 50, 200, 399})
        EXPECT_EQ(Rgb(x, 150), 0x800000u) << x;
    step(0x80, 0x40);
    EXPECT_EQ(Rgb(150, 150), 0x000040u);
    EXPECT_EQ(Rgb(200, 150), 0x800000u);
    EXPECT_EQ(Rgb(399, 299), 0x800000u);
    // A reveal turns part of a bar into picture, and picture into index 0.
    for (int32_t x = 0; x < 400; ++x)
        index[size_t(100 * 400 + x)] = x < 50 ? 3 : 0;
    out.Present(100, 1);
    step(0x80, 0x20);
    EXPECT_EQ(Rgb(10, 100), 0x000020u);
    EXPECT_EQ(Rgb(150, 100), 0x800000u);
    EXPECT_EQ(Rgb(150, 101), 0x000020u);
    step(0x40, 0x20);
    EXPECT_EQ(Rgb(150, 100), 0x400000u);
    EXPECT_EQ(Rgb(380, 200), 0x400000u);
    out.Close();
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowPresenterTest,
                         ::testing::Values(ServerKind{"640x480x24", {}},
                                           ServerKind{"640x480x16", {}},
                                           ServerKind{"640x480x24", {"-extension", "MIT-SHM"}}),
                         [](const ::testing::TestParamInfo<ServerKind>& info) {
                             return std::string(info.param.more.empty() ? "Shm" : "NoShm") +
                                    "Depth" + std::string(info.param.screen).substr(8);
                         });

TEST(WindowPresenter, RefusesClearlyWhatItCannotShow) {
    Xvfb server("640x480x8"); // PseudoColor
    ASSERT_TRUE(server.Running());
    setenv("DISPLAY", server.Display().c_str(), 1);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    WindowPresenter paletted(DefaultRootWindow(display));
    EXPECT_FALSE(paletted.Open(640, 480));
    EXPECT_NE(paletted.Error().find("TrueColor"), std::string::npos) << paletted.Error();
    WindowPresenter missing(0x7654321);
    EXPECT_FALSE(missing.Open(640, 480));
    EXPECT_EQ(missing.Error(), "Cannot use window 0x7654321: no such window");
    XCloseDisplay(display);
    unsetenv("DISPLAY");
}

// --window: the player's own top-level window at the size wished for, drawn like a lent one,
// and gone for the show when the window manager passes on the user's close request.
TEST(OwnWindowPresenter, DrawsInItsOwnWindowAndEndsOnTheCloseRequest) {
    Xvfb server{"800x600x24"};
    ASSERT_TRUE(server.Running());
    setenv("DISPLAY", server.Display().c_str(), 1);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::vector<uint8_t> index(640 * 480, 9);
    OwnWindowPresenter out;
    ASSERT_TRUE(out.Open(640, 480)) << out.Error();
    ASSERT_EQ(out.Width(), 640);
    ASSERT_EQ(out.Height(), 480);
    out.Attach(index.data());
    Qpalette palette{};
    reinterpret_cast<uint8_t*>(&palette)[3 * 9 + 2] = 0xFF; // entry 9 red
    out.SetPalette(palette);
    // The window as other clients see it: a top-level one with the show's name and size.
    Window root = 0, parent = 0, *children = nullptr, own = 0;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name) == "Vorlatic Effect") own = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    ASSERT_NE(own, 0u);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, own, &attributes);
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    XImage* image = XGetImage(display, own, 320, 240, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0xFF0000u);
    XDestroyImage(image);
    EXPECT_EQ(out.Poll(), OutputSame);
    // --fps: the rate shows in the window, white glyphs on their black box.
    out.ShowRate("1");
    const QrateBox box = RateBox(out.Width(), out.Height(), "1");
    ASSERT_GT(box.Width, 0);
    const auto pixel = [&](int x, int y) {
        XImage* at = XGetImage(display, own, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long value = at != nullptr ? XGetPixel(at, 0, 0) & 0xFFFFFF : 0x123456;
        if (at != nullptr) XDestroyImage(at);
        return value;
    };
    EXPECT_EQ(pixel(box.Left + 4, box.Top + 2), 0xFFFFFFu) << "no rate in the window";
    EXPECT_EQ(pixel(box.Left, box.Top), 0u);

    // What a window manager sends when the user closes the window.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = own;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, own, False, NoEventMask, &close);
    XSync(display, False);
    EXPECT_TRUE(WaitFor([&] { return out.Poll() == OutputGone; }, 10000));
    out.Close();
    XCloseDisplay(display);
    unsetenv("DISPLAY");
}

// --fps: the rate is drawn in the output's bottom-left corner, at the same size on every output,
// and it survives the rows presented and palette steps after it; an empty text gives the
// picture back.
TEST(RateOverlay, DrawnOnTheOutputAtItsOwnSizeAndKeptUntilChanged) {
    for (const int32_t width : {640, 1280}) {
        MemoryPresenter out(width, width * 3 / 4);
        ASSERT_TRUE(out.Open(0, 0));
        std::vector<uint8_t> index(size_t(width) * size_t(width * 3 / 4), 200);
        out.Attach(index.data());
        out.ShowRate("1");
        const QrateBox box = RateBox(width, width * 3 / 4, "1");
        EXPECT_EQ(box.Left, 4);
        EXPECT_EQ(box.Top + box.Height, width * 3 / 4 - 4);
        ASSERT_GT(box.Width, 0);
        // Font pixel by font pixel, 2 x 2 output pixels each, at every output size.
        std::string drawn;
        for (int32_t y = 0; y < box.Height; ++y) {
            for (int32_t x = 0; x < box.Width; ++x)
                drawn += out.Output()[size_t(box.Top + y) * size_t(width) + size_t(box.Left + x)]
                             ? '.'
                             : '#';
            drawn += '\n';
        }
        EXPECT_EQ(drawn, "..........\n"
                         "..........\n"
                         "....##....\n"
                         "....##....\n"
                         "..####....\n"
                         "..####....\n"
                         "....##....\n"
                         "....##....\n"
                         "....##....\n"
                         "....##....\n"
                         "..######..\n"
                         "..######..\n"
                         "..........\n"
                         "..........\n")
            << width;
        const size_t ink = size_t(box.Top + 2) * size_t(width) + size_t(box.Left + 4);
        out.Present(0, width * 3 / 4);
        out.SetPalette(Qpalette{});
        EXPECT_EQ(out.Output()[ink], 0) << "rows presented again lost the rate";
        out.ShowRate("");
        EXPECT_EQ(out.Output()[ink], 200) << "the old rate stayed";
    }
}

// The host's error handler counts only its own connection's errors: another connection's error
// still reaches the handler that was there before, and does not end the show.
int othersSeen = 0;
int CountOthers(Display*, XErrorEvent*) {
    ++othersSeen;
    return 0;
}

TEST(HostWindow, ErrorsOfOtherConnectionsGoToTheHandlerBefore) {
    Xvfb server{"320x240x24"};
    ASSERT_TRUE(server.Running());
    setenv("DISPLAY", server.Display().c_str(), 1);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window window =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 100, 100, 0, 0, 0);
    XSync(other, False);
    const XErrorHandler before = XSetErrorHandler(CountOthers);
    {
        HostWindow host;
        std::string error;
        ASSERT_TRUE(host.Open(window, error)) << error;
        othersSeen = 0;
        XWindowAttributes attributes{};
        XGetWindowAttributes(other, 0x1fffff, &attributes); // no such window
        XSync(other, False);
        EXPECT_EQ(othersSeen, 1);
        EXPECT_FALSE(host.Failed()) << "another connection's error ended the host";
        XDestroyWindow(other, window);
        XSync(other, False);
        int32_t width = 0, height = 0;
        EXPECT_TRUE(WaitFor([&] { return host.Poll(width, height) == HostGone; }, 10000));
    }
    EXPECT_EQ(XSetErrorHandler(before), CountOthers) << "Close did not put the handler back";
    XCloseDisplay(other);
    unsetenv("DISPLAY");
}

} // namespace
