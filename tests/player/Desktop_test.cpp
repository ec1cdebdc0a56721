// The show as the desktop runs it: under the real xscreensaver daemon (as an ordinary user, since
// the daemon runs no hack as root), on two monitors, in a settings preview pane, in a window that
// vanishes, and on the full screen at the screen's own resolution.
#include "DesktopRig.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SdlLibrary.h"

namespace {

// A hash of the pixels of a band of rows, to see the show move.
size_t BandHash(const std::string& displayName, Window window, int width, int y, int rows) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return 0;
    size_t hash = 0;
    XImage* image =
        XGetImage(display, window, 0, y, unsigned(width), unsigned(rows), AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x)
                hash = hash * 1000003u + XGetPixel(image, x, r);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return hash;
}

TEST_F(UnderXScreenSaver, ShowsAnimatesStartsOnceAndEndsQuicklyWithItsProgressStored) {
    UseInstalledPictures();
    ASSERT_NO_FATAL_FAILURE(StartDaemon("1280x720x24"));
    ASSERT_NO_FATAL_FAILURE(Activate(1));
    const pid_t pid = Hacks()[0];
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);

    // The first picture grows from the centre row, drawn at the window's size: its packed
    // 640 x 480 record stands in only until then. (A demo picture may have black at its edges;
    // EdgeToEdge checks that they fill the window.) Gathered until it has lit both halves of the
    // row, however long the hack takes to start.
    const Span span = LitColumnsUntil(server->Display(), root, 1280, 360, [](const Span& lit) {
        return lit.first < 400 && lit.last > 880;
    });
    EXPECT_TRUE(Alive(pid)) << ReadFile(log);
    EXPECT_EQ(MappedSdl(pid), MappedSdl(getpid())) << "the daemon ran the hack on another SDL";
    EXPECT_LT(span.first, 400) << ReadFile(log);
    EXPECT_GT(span.last, 880);
    const size_t before = BandHash(server->Display(), root, 1280, 350, 20);
    EXPECT_TRUE(
        WaitFor([&] { return BandHash(server->Display(), root, 1280, 350, 20) != before; }, 10000))
        << "the colours stand still";
    EXPECT_EQ(Hacks().size(), 1u) << "the hack was restarted:\n" << ReadFile(log);

    // The time includes the daemon's own round of the command, which a loaded machine
    // stretches: a hang fails here, the figure is printed.
    ASSERT_TRUE(Command("-deactivate"));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return !Alive(pid); }, 5000)) << "the hack outlived its deactivation";
    std::printf("the hack ended %lld ms after the deactivation\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    EXPECT_EQ(Setting("PicRndState").find('X') != std::string::npos, true)
        << Setting("PicRndState");
    EXPECT_EQ(Hacks().size(), 1u);
}

// Each activation's hack ends with its deactivation, wherever in its frame the signal lands.
// $VORLA_DAEMON_CYCLES sets the number of rounds (a few in the suite, 50 for a soak by hand).
TEST_F(UnderXScreenSaver, EveryDeactivationEndsItsHack) {
    const char* wanted = std::getenv("VORLA_DAEMON_CYCLES");
    const int cycles = wanted != nullptr ? std::max(1, std::atoi(wanted)) : 3;
    UseInstalledPictures();
    ASSERT_NO_FATAL_FAILURE(StartDaemon("800x600x24"));
    long worstMs = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(Activate(size_t(cycle) + 1));
        const pid_t pid = Hacks().back();
        // Vary the moment of the stop request across the show's start and its frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 97 * (cycle % 7)));
        ASSERT_TRUE(Command("-deactivate"));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitFor([&] { return !Alive(pid); }, 5000))
            << "cycle " << cycle << ": hack " << pid << " outlived its deactivation\n"
            << ReadFile(log);
        worstMs = std::max<long>(worstMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - asked)
                                              .count());
    }
    for (pid_t pid : Hacks())
        EXPECT_FALSE(Alive(pid)) << pid;
    std::printf("%d cycles, slowest end %ld ms\n", cycles, worstMs);
}

TEST_F(UnderXScreenSaver, EveryScreenShowsTheShow) {
    // Two X screens: the daemon runs one hack per screen, each in a window of its own.
    ASSERT_NO_FATAL_FAILURE(StartDaemon("800x600x24", {"-screen", "1", "1024x600x24"}));
    ASSERT_NO_FATAL_FAILURE(Activate(2));
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(ScreenCount(display), 2);
    const Window roots[] = {RootWindow(display, 0), RootWindow(display, 1)};
    XCloseDisplay(display);
    // 4:3 fills the first screen; the wider one has bars of 112 columns, which stay black over
    // a second of its flow.
    const Span first = LitColumnsUntil(server->Display(), roots[0], 800, 300, [](const Span& lit) {
        return lit.first <= 2 && lit.last >= 797;
    });
    EXPECT_LE(first.first, 2) << ReadFile(log);
    EXPECT_GE(first.last, 797);
    Span second = LitColumnsUntil(server->Display(), roots[1], 1024, 300, [](const Span& lit) {
        return lit.first <= 114 && lit.last >= 909;
    });
    second.Add(LitColumns(server->Display(), roots[1], 1024, 300, 1000));
    EXPECT_NEAR(second.first, 112, 2) << ReadFile(log);
    EXPECT_NEAR(second.last, 911, 2);
    const std::vector<pid_t> hacks = Hacks();
    EXPECT_EQ(hacks.size(), 2u) << ReadFile(log);
    for (pid_t pid : hacks)
        EXPECT_TRUE(Alive(pid)) << pid;
}

// A window of someone else's, such as a settings dialog's preview pane.
// The folder picked in xscreensaver's own settings is what the show plays; once it is gone, the
// pack comes back, and the trace says why.
TEST_F(UnderXScreenSaver, PlaysTheImageFolderAndFallsBackToThePackWithoutIt) {
    const std::string photos = home + "/Pictures";
    std::filesystem::create_directories(photos + "/trip");
    const std::vector<std::string> names = {"/sea.png", "/hill.png", "/trip/wood.png"};
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(SaveVips(Waves(320, 240, int(i) + 1), photos + names[i], VipsPng));
    if (geteuid() == 0) GiveTo(home, getpwnam(HackUser)->pw_uid, getpwnam(HackUser)->pw_gid);
    hackArguments = "--root log";
    moreSettings = "imageDirectory: ~/Pictures\nchooseRandomImages: True\n";
    // Beside an installed hack that the user may write, else in the user's state folder.
    const std::vector<std::string> traces = {std::filesystem::path(hack).parent_path() /
                                                 "ErrorLog.txt",
                                             home + "/.local/state/vorlatic-effect/ErrorLog.txt"};
    auto trace = [&] {
        std::string text;
        for (const std::string& path : traces)
            if (FileExists(path)) text += ReadFile(path);
        return text;
    };
    auto shownPhoto = [&] {
        const std::string text = trace();
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return text.find("Photo \"" + photos + name + "\"") != std::string::npos;
        });
    };
    ASSERT_NO_FATAL_FAILURE(StartDaemon("1280x720x24"));
    ASSERT_NO_FATAL_FAILURE(Activate(1));
    ASSERT_TRUE(WaitFor(shownPhoto, 20000)) << trace() << ReadFile(log);
    EXPECT_NE(trace().find("Pictures from xscreensaver's imageDirectory \"" + photos + "\""),
              std::string::npos);
    EXPECT_EQ(trace().find("ImgCount="), std::string::npos) << "the pack was read:\n" << trace();
    ASSERT_TRUE(Command("-deactivate"));
    ASSERT_TRUE(WaitFor([&] { return !Alive(Hacks()[0]); }, 5000));

    std::filesystem::remove_all(photos);
    ASSERT_NO_FATAL_FAILURE(Activate(2));
    ASSERT_TRUE(WaitFor([&] { return trace().find("ImgCount=3") != std::string::npos; }, 20000))
        << trace() << ReadFile(log);
    EXPECT_NE(
        trace().find("Pictures not taken from xscreensaver's imageDirectory \"" + photos + "\""),
        std::string::npos)
        << trace();
    EXPECT_FALSE(shownPhoto());
}

class LentWindow : public DesktopShow {
  public:
    Xvfb server{"1280x1024x24"}; // room for a window resized to 1280 x 720
    Display* display = nullptr;
    Window window = 0;

    void SetUp() override {
        DesktopShow::SetUp();
        ASSERT_TRUE(server.Running());
        display = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 725, 407, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }
    pid_t StartShow() {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        return StartClean({hack, "--root", "--window-id", id}, {{"DISPLAY", server.Display()}},
                          output);
    }
};

TEST_F(LentWindow, PreviewPaneGetsTheWholePictureScaled) {
    const pid_t pid = StartShow();
    ASSERT_GT(pid, 0);
    // 640 x 480 in 725 x 407: 543 x 407 from column 91.
    const Span span = LitColumns(server.Display(), window, 725, 203, 3000);
    EXPECT_NEAR(span.first, 91, 2) << ReadFile(output);
    EXPECT_NEAR(span.last, 633, 2);
    EXPECT_EQ(WaitChild(pid, 10), -1) << ReadFile(output);
    EXPECT_EQ(MappedSdl(pid), MappedSdl(getpid()));
    kill(pid, SIGTERM);
    const int status = WaitChild(pid, 5000);
    ASSERT_NE(status, -1) << "SIGTERM did not end the show";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
}

TEST_F(LentWindow, FollowsTheWindowWhenItIsResized) {
    const pid_t pid = StartShow();
    ASSERT_GT(pid, 0);
    ASSERT_GT(LitColumns(server.Display(), window, 725, 203, 3000).last, 0) << ReadFile(output);
    XResizeWindow(display, window, 1000, 400);
    XSync(display, False);
    // A frame already on its way when the size changed may still land at the old size; the
    // show follows from its next frame on, the first to light a column past the old width.
    ASSERT_TRUE(WaitFor(
        [&] { return LitColumns(server.Display(), window, 1000, 200, 0).last > 740; }, 20000))
        << ReadFile(output);
    // 640 x 480 in 1000 x 400: 533 x 400 from column 233.
    const Span span = LitColumns(server.Display(), window, 1000, 200, 3000);
    EXPECT_NEAR(span.first, 233, 2) << ReadFile(output);
    EXPECT_NEAR(span.last, 765, 2);
    kill(pid, SIGTERM);
    EXPECT_NE(WaitChild(pid, 5000), -1);
}

// Resized during the hold, the window shows the picture at its new size at once: the rows below
// the old height are lit as soon as the new columns are, and the old picture's columns that are
// now bars are black.
TEST_F(LentWindow, AResizeDuringTheHoldShowsThePictureAtTheNewSizeWithNothingStale) {
    XResizeWindow(display, window, 800, 600);
    XSync(display, False);
    const pid_t pid = StartShow();
    ASSERT_GT(pid, 0);
    // The first reveal is done once the top and bottom rows are lit: the hold has begun.
    ASSERT_TRUE(WaitFor(
        [&] {
            const Span rows = LitRows(server.Display(), window, 600, 400, 0);
            return rows.first == 0 && rows.last == 599;
        },
        30000))
        << ReadFile(output);
    XResizeWindow(display, window, 1280, 720);
    XSync(display, False);
    ASSERT_TRUE(WaitFor(
        [&] { return LitColumns(server.Display(), window, 1280, 360, 0).last > 1000; }, 20000))
        << ReadFile(output);
    // 640 x 480 in 1280 x 720: 960 x 720 from column 160. Lines are taken over two seconds of
    // flow, as a run of the picture's indices can be black at any one instant.
    const Span below = LitColumns(server.Display(), window, 1280, 700, 2000);
    EXPECT_NEAR(below.first, 160, 2) << "rows below the old height are not shown";
    EXPECT_NEAR(below.last, 1119, 2);
    for (const int x : {10, 159, 1121, 1270}) {
        const Span column = LitRows(server.Display(), window, 720, x, 2000);
        EXPECT_GT(column.first, column.last) << "column " << x << " kept a stale picture";
    }
    const Span rows = LitRows(server.Display(), window, 720, 640, 2000);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 719);
    kill(pid, SIGTERM);
    EXPECT_NE(WaitChild(pid, 5000), -1);
}

TEST_F(LentWindow, ItsDestructionEndsTheShowInOrder) {
    const pid_t pid = StartShow();
    ASSERT_GT(pid, 0);
    ASSERT_GT(LitColumns(server.Display(), window, 725, 203, 3000).last, 0) << ReadFile(output);
    XDestroyWindow(display, window);
    XSync(display, False);
    const int status = WaitChild(pid, 5000);
    ASSERT_NE(status, -1) << "the show outlived its window";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    EXPECT_NE(Setting("PicRndState").find('X'), std::string::npos) << Setting("PicRndState");
}

TEST_F(LentWindow, AWindowThatIsNotThereIsNamed) {
    const pid_t pid =
        StartClean({hack, "--window-id", "0x7654321"}, {{"DISPLAY", server.Display()}}, output);
    const int status = WaitChild(pid, 10000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(ReadFile(output).find("cannot open the screen: Cannot use window 0x7654321: no such "
                                    "window\n"),
              std::string::npos)
        << ReadFile(output);
}

// The sanitizer build's leak check holds in window mode too: a show ended by SIGTERM frees
// what it took from Xlib.
TEST_F(LentWindow, EndsWithNothingLeaked) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    const pid_t pid =
        StartClean({hack, "--window-id", id},
                   {{"DISPLAY", server.Display()}, {"ASAN_OPTIONS", "detect_leaks=1"}}, output);
    ASSERT_GT(pid, 0);
    ASSERT_GT(LitColumns(server.Display(), window, 725, 203, 2000).last, 0) << ReadFile(output);
    kill(pid, SIGTERM);
    const int status = WaitChild(pid, 5000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
}

// What another client can read of a window, to see that a show left it as it found it.
struct WindowLook {
    XWindowAttributes attributes{};
    bool colormapInstalled = false;
    std::vector<Atom> properties;
};

WindowLook LookAt(Display* display, Window window) {
    WindowLook look;
    XGetWindowAttributes(display, window, &look.attributes);
    int count = 0;
    Colormap* installed = XListInstalledColormaps(display, window, &count);
    for (int i = 0; i < count; ++i)
        look.colormapInstalled |= installed[i] == look.attributes.colormap;
    XFree(installed);
    Atom* atoms = XListProperties(display, window, &count);
    look.properties.assign(atoms, atoms + count);
    std::sort(look.properties.begin(), look.properties.end());
    if (atoms != nullptr) XFree(atoms);
    return look;
}

void ExpectSameLook(const WindowLook& before, const WindowLook& after) {
    const XWindowAttributes& a = before.attributes;
    const XWindowAttributes& b = after.attributes;
    EXPECT_EQ(a.colormap, b.colormap);
    EXPECT_EQ(before.colormapInstalled, after.colormapInstalled);
    EXPECT_EQ(a.map_installed, b.map_installed);
    EXPECT_EQ(a.your_event_mask, b.your_event_mask);
    EXPECT_EQ(a.all_event_masks, b.all_event_masks);
    EXPECT_EQ(a.do_not_propagate_mask, b.do_not_propagate_mask);
    EXPECT_EQ(a.visual, b.visual);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.map_state, b.map_state);
    EXPECT_EQ(a.backing_store, b.backing_store);
    EXPECT_EQ(a.bit_gravity, b.bit_gravity);
    EXPECT_EQ(a.win_gravity, b.win_gravity);
    EXPECT_EQ(a.save_under, b.save_under);
    EXPECT_EQ(a.override_redirect, b.override_redirect);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(before.properties, after.properties);
}

int hostErrors = 0;
int CountError(Display*, XErrorEvent*) {
    ++hostErrors;
    return 0;
}

// What a hack does first in a window it was given: a colour from the window's colormap, and a
// window of its own inside it. Done by a fresh client; the X errors it met.
int ErrorsOfTheNextHack(const std::string& displayName, Window window) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return -1;
    hostErrors = 0;
    XErrorHandler previous = XSetErrorHandler(CountError);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XColor colour{};
    colour.red = 0x8000;
    colour.green = 0x4000;
    colour.blue = 0x2000;
    XAllocColor(display, attributes.colormap, &colour);
    XCreateSimpleWindow(display, window, 0, 0, 10, 10, 0, 0, 0);
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return hostErrors;
}

// A show in a lent window, or in the root window, leaves it exactly as it found it: the daemon
// runs the next hack in the same window, and the root window is everybody's. Another client
// stays connected throughout, so that the server does not reset and hide the harm.
class HostWindowUntouched : public LentWindow {
  public:
    void CheckAround(Window host, const std::vector<std::string>& argv) {
        // The keeper's own selection on the window, which must survive the show.
        XSelectInput(display, host, ExposureMask | KeyPressMask);
        XSync(display, False);
        const WindowLook before = LookAt(display, host);
        ASSERT_EQ(ErrorsOfTheNextHack(server.Display(), host), 0);
        const pid_t pid = StartClean(argv, {{"DISPLAY", server.Display()}}, output);
        ASSERT_GT(pid, 0);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, host, &attributes);
        ASSERT_GT(
            LitColumns(server.Display(), host, attributes.width, attributes.height / 2, 2000).last,
            0)
            << ReadFile(output);
        kill(pid, SIGTERM);
        const int status = WaitChild(pid, 5000);
        ASSERT_NE(status, -1) << "SIGTERM did not end the show";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
        ExpectSameLook(before, LookAt(display, host));
        EXPECT_EQ(ErrorsOfTheNextHack(server.Display(), host), 0);
    }
};

TEST_F(HostWindowUntouched, LentWindow) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    CheckAround(window, {hack, "--window-id", id});
}

TEST_F(HostWindowUntouched, RootWindow) {
    CheckAround(DefaultRootWindow(display), {hack, "--root"});
}

TEST_F(DesktopShow, FullScreenFillsTheScreenAtItsOwnResolution) {
    InstanceLock lock;
    Xvfb server("1920x1080x24");
    ASSERT_TRUE(server.Running());
    const pid_t pid = StartClean({hack}, {{"DISPLAY", server.Display()}}, output);
    ASSERT_GT(pid, 0);
    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);
    // 1440 x 1080 between bars of 240 columns: no mode switch, no small box in the middle.
    const Span span = LitColumns(server.Display(), root, 1920, 540, 3000);
    EXPECT_NEAR(span.first, 240, 2) << ReadFile(output);
    EXPECT_NEAR(span.last, 1679, 2);
    EXPECT_EQ(MappedSdl(pid), MappedSdl(getpid()));
    // On sdl12-compat, SDL 2's software renderer: software OpenGL costs many times as much.
    EXPECT_EQ(MappedFile(pid, "libGL"), "");
    kill(pid, SIGTERM);
    const int status = WaitChild(pid, 10000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
}

// A pack's 640 x 480 pictures on wide, ultra-wide and portrait screens, full screen and in a
// lent window of the whole screen: the picture fills the screen's height (or width) between
// black bars.
struct Shape {
    int width, height;
    Span columns, rows; // lit along the middle row and the middle column
};
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.width << "x" << shape.height;
}

std::string ShapeName(const ::testing::TestParamInfo<Shape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class DesktopShapes : public DesktopShow, public ::testing::WithParamInterface<Shape> {
  public:
    void Check(const std::vector<std::string>& arguments, bool lent) {
        const Shape shape = GetParam();
        Xvfb server(std::to_string(shape.width) + "x" + std::to_string(shape.height) + "x24");
        ASSERT_TRUE(server.Running());
        Display* display = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(display, nullptr);
        Window window = DefaultRootWindow(display);
        std::vector<std::string> command = arguments;
        if (lent) {
            window = XCreateSimpleWindow(display, window, 0, 0, unsigned(shape.width),
                                         unsigned(shape.height), 0, 0, 0);
            XMapWindow(display, window);
            XSync(display, False);
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", window);
            command.push_back(id);
        }
        const pid_t pid = StartClean(command, {{"DISPLAY", server.Display()}}, output);
        ASSERT_GT(pid, 0);
        // The bars' axis is checked on the full screen, which other tests wait for: the rows of
        // a landscape picture are all lit only once its first reveal is done, 8 to 10 s.
        const bool portrait = shape.height > shape.width;
        if (lent || portrait) {
            // Until the reveal, which grows from the middle row, has reached the picture's edges.
            Span rows;
            EXPECT_TRUE(WaitFor(
                [&] {
                    rows = LitRows(server.Display(), window, shape.height, shape.width / 2, 0);
                    return rows.first <= shape.rows.first + 2 && rows.last >= shape.rows.last - 2;
                },
                30000))
                << ReadFile(output);
            EXPECT_NEAR(rows.first, shape.rows.first, 2);
            EXPECT_NEAR(rows.last, shape.rows.last, 2);
        }
        if (lent || !portrait) {
            const Span columns =
                LitColumns(server.Display(), window, shape.width, shape.height / 2, 3000);
            EXPECT_NEAR(columns.first, shape.columns.first, 2) << ReadFile(output);
            EXPECT_NEAR(columns.last, shape.columns.last, 2);
        }
        kill(pid, SIGTERM);
        const int status = WaitChild(pid, 10000);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
        XCloseDisplay(display);
    }
};

// The full screen, portrait: the landscape shapes' bars are the same on the full screen
// (1920 x 1080: DesktopShow.FullScreenFillsTheScreenAtItsOwnResolution) and in the lent window,
// and every full-screen test holds the one screen that the others wait for.
class DesktopShapesFull : public DesktopShapes {};
TEST_P(DesktopShapesFull, FullScreenShowsAPackWithItsBars) {
    InstanceLock lock;
    Check({hack}, false);
}

TEST_P(DesktopShapes, ALentWindowShowsAPackWithItsBars) {
    Check({hack, "--window-id"}, true);
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopShapes,
                         ::testing::Values(Shape{1920, 1080, {240, 1679}, {0, 1079}},
                                           Shape{2560, 1080, {560, 1999}, {0, 1079}},
                                           Shape{1080, 1920, {0, 1079}, {555, 1364}}),
                         ShapeName);
INSTANTIATE_TEST_SUITE_P(Screens, DesktopShapesFull,
                         ::testing::Values(Shape{1080, 1920, {0, 1079}, {555, 1364}}), ShapeName);

} // namespace
