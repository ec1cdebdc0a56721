// Every screen lit at its own size and shape, as a new user first meets the show: on wide,
// ultra-wide and portrait screens, on the full screen and in the window that the real
// xscreensaver daemon lends, a photo folder and the built-in pictures light the screen edge to
// edge, while a pack of 640 x 480 pictures keeps its bars.
#include "DesktopRig.h"
#include "framework/demo/DemoPictures.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SdlLibrary.h"

#include <tuple>

namespace {

enum class Pictures { PhotoFolder, Pack, Builtin };
enum class Mode { FullScreen, DaemonWindow };

struct Screen {
    int width, height;
    Span packColumns, packRows; // a 640 x 480 picture fitted with bars, along the middle lines
};

using ScreenCase = std::tuple<Screen, Pictures, Mode>;

const char* const PicturesNames[] = {"PhotoFolder", "Pack", "Builtin"};
const char* const ModeNames[] = {"FullScreen", "DaemonWindow"};
void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.width << "x" << screen.height;
}
void PrintTo(Pictures pictures, std::ostream* out) {
    *out << PicturesNames[int(pictures)];
}
void PrintTo(Mode mode, std::ostream* out) {
    *out << ModeNames[int(mode)];
}

class EdgeToEdge : public UnderXScreenSaver, public ::testing::WithParamInterface<ScreenCase> {
  public:
    const Screen screen = std::get<0>(GetParam());
    const Pictures pictures = std::get<1>(GetParam());
    const std::string photos = home + "/Pictures";

    // The installed hack with the pictures of this case: a folder of photos of both shapes, the
    // user's own pack of 640 x 480 ramps that light every column of the picture, or the
    // installed demo pack, whose pictures are drawn at the screen's size.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(UnderXScreenSaver::SetUp());
        UseInstalledPictures();
        if (pictures == Pictures::PhotoFolder) {
            std::filesystem::create_directories(photos);
            ASSERT_TRUE(SaveVips(Waves(1280, 720, 1), photos + "/wide.png", VipsPng));
            ASSERT_TRUE(SaveVips(Waves(1200, 900, 2), photos + "/square.png", VipsPng));
        }
        if (pictures == Pictures::Pack) {
            const std::string own = home + "/.local/share/vorlatic-effect";
            std::filesystem::create_directories(own);
            std::filesystem::copy_file(data + "data.dat", own + "/data.dat");
        }
        if (pictures == Pictures::Builtin) {
            // The deep Mandelbrot valley keeps its set, index 0 and black under every palette,
            // out to the ends of the middle lines on these screens: marked as shown, it is not
            // the picture that these checks look at.
            std::string marks(size_t(DemoPictureCount()), '.');
            for (int i = 0; i < DemoPictureCount(); ++i)
                if (std::string(DemoPictureName(i)) == "mandelbrot-valley") marks[size_t(i)] = 'X';
            setenv("VORLA_SETTINGS_DIR", settings.c_str(), 1);
            RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", marks);
            unsetenv("VORLA_SETTINGS_DIR");
        }
        if (geteuid() == 0) GiveTo(home, getpwnam(HackUser)->pw_uid, getpwnam(HackUser)->pw_gid);
    }

    std::string ScreenName() const {
        return std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
    }
    Span Columns(int ms) {
        return LitColumns(server->Display(), root, screen.width, screen.height / 2, ms);
    }
    Span Rows(int ms) {
        return LitRows(server->Display(), root, screen.height, screen.width / 2, ms);
    }

    // The show runs on the full screen of its own (with --images for the photos), or in the
    // daemon's window (with xscreensaver's image folder); its pid.
    pid_t Start() {
        if (std::get<2>(GetParam()) == Mode::FullScreen) {
            server = std::make_unique<Xvfb>(ScreenName());
            if (!server->Running()) return -1;
            std::vector<std::string> argv = {hack};
            if (pictures == Pictures::PhotoFolder) argv.insert(argv.end(), {"--images", photos});
            return show = StartClean(argv, {{"DISPLAY", server->Display()}}, output);
        }
        if (pictures == Pictures::Builtin) hackArguments = "--root log";
        if (pictures == Pictures::PhotoFolder)
            moreSettings = "imageDirectory: " + photos + "\nchooseRandomImages: True\n";
        StartDaemon(ScreenName());
        Activate(1);
        return HasFatalFailure() ? -1 : Hacks()[0];
    }
    std::string Said() { return ReadFile(output) + ReadFile(log) + ReadFile(Trace()); }
    // The daemon's show writes its trace in its user's state folder (it cannot write beside the
    // installed hack).
    std::string Trace() const { return home + "/.local/state/vorlatic-effect/ErrorLog.txt"; }
    // A full-screen show left running by a failed check ends before its server.
    void TearDown() override {
        if (show > 0 && std::get<2>(GetParam()) == Mode::FullScreen && WaitChild(show, 0) == -1) {
            kill(show, SIGTERM);
            WaitChild(show, 10000);
        }
        UnderXScreenSaver::TearDown();
    }

    pid_t show = -1;
    Window root = 0;
};

TEST_P(EdgeToEdge, PicturesOfTheScreensSizeFillItAPackKeepsItsBars) {
    // The full-screen shows of this user take turns; the daemon's show takes no marker.
    std::unique_ptr<InstanceLock> lock;
    if (std::get<2>(GetParam()) == Mode::FullScreen) lock = std::make_unique<InstanceLock>();
    const pid_t pid = Start();
    ASSERT_GT(pid, 0) << Said();
    Display* display = XOpenDisplay(server->Display().c_str());
    ASSERT_NE(display, nullptr);
    root = DefaultRootWindow(display);
    XCloseDisplay(display);

    Span columns, rows;
    if (pictures == Pictures::Pack) {
        // Until the first reveal, which grows from the middle row, has reached the bars.
        EXPECT_TRUE(WaitFor(
            [&] {
                rows = Rows(0);
                return rows.first <= screen.packRows.first + 2 &&
                       rows.last >= screen.packRows.last - 2;
            },
            60000))
            << Said();
        // Over two seconds of the flowing colours, the bars stay black.
        // Each span is what lit at any moment of them: a row whose values the palette darkens
        // for a moment is still picture, and a bar pixel lit once fails.
        columns = Columns(2000);
        rows = Rows(2000);
        EXPECT_NEAR(columns.first, screen.packColumns.first, 2) << Said();
        EXPECT_NEAR(columns.last, screen.packColumns.last, 2);
        EXPECT_NEAR(rows.first, screen.packRows.first, 2);
        EXPECT_NEAR(rows.last, screen.packRows.last, 2);
    } else {
        // In the daemon's window, the built-in show says when its picture drawn at the screen's
        // size is on the screen: the packed record that stands in for it at once gives way to
        // it within the first reveal.
        if (pictures == Pictures::Builtin && std::get<2>(GetParam()) == Mode::DaemonWindow) {
            const std::string native = "Picture " + std::to_string(screen.width) + " x " +
                                       std::to_string(screen.height) + ", 1:1";
            EXPECT_TRUE(
                WaitFor([&] { return ReadFile(Trace()).find(native) != std::string::npos; }, 60000))
                << Said();
        }
        // The first picture of the screen's own size may follow one fitted while it is drawn
        // or converted; from then on the edge pixels light up as the colours flow.
        EXPECT_TRUE(WaitFor(
            [&] {
                columns = Columns(0);
                rows = Rows(0);
                return columns.first == 0 && columns.last == screen.width - 1 && rows.first == 0 &&
                       rows.last == screen.height - 1;
            },
            120000))
            << "lit columns " << columns.first << ".." << columns.last << ", rows " << rows.first
            << ".." << rows.last << "\n"
            << Said();
    }
    EXPECT_TRUE(Alive(pid)) << Said();
    EXPECT_EQ(MappedSdl(pid), MappedSdl(getpid())) << "the show ran on another SDL";
    if (std::get<2>(GetParam()) == Mode::FullScreen) {
        kill(pid, SIGTERM);
        const int status = WaitChild(pid, 10000);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Said();
    }
}

std::string CaseName(const ::testing::TestParamInfo<ScreenCase>& info) {
    const Screen& screen = std::get<0>(info.param);
    return std::to_string(screen.width) + "x" + std::to_string(screen.height) + "_" +
           PicturesNames[int(std::get<1>(info.param))] + "_" +
           ModeNames[int(std::get<2>(info.param))];
}

// 640 x 480 fills the height of the landscape screens (1440 columns wide on both) and the width
// of the portrait one (810 rows high). The pack plays in the daemon's window only, and the
// built-in pictures on the full screen at 1920 x 1080 only: the tests' full-screen shows take
// turns, each holding its user's single-instance marker.
std::vector<ScreenCase> Cases() {
    const Screen screens[] = {{1920, 1080, {240, 1679}, {0, 1079}},
                              {2560, 1080, {560, 1999}, {0, 1079}},
                              {1080, 1920, {0, 1079}, {555, 1364}}};
    std::vector<ScreenCase> cases;
    for (const Screen& screen : screens)
        for (const Pictures pictures : {Pictures::PhotoFolder, Pictures::Pack, Pictures::Builtin})
            for (const Mode mode : {Mode::FullScreen, Mode::DaemonWindow}) {
                const bool full = mode == Mode::FullScreen;
                if (full && pictures == Pictures::Pack) continue;
                if (full && pictures == Pictures::Builtin && screen.width != 1920) continue;
                cases.emplace_back(screen, pictures, mode);
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, EdgeToEdge, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
