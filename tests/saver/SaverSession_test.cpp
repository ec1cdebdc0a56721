// The session: command-line grammar, dispatch, installation, the preview loop.
// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "saver/SaverSession.h"

#include "framework/settings/RegistryAccess.h"
#include "framework/settings/TextHelpers.h"
#include "platform/Registry.h"
#include "platform/XDisplay.h"
#include "tests/support/TestKit.h"
#include "tests/support/XReadBack.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

struct ParseCase {
    const char* line;
    char letter;
    uint32_t number;
};

TEST(SsParseSwitch, Grammar) {
    const ParseCase cases[] = {
        {"/opt/vorla/VorlaRun", 'C', 0}, // double-click: no switch
        {"/opt/vorla/VorlaRun /s", 'S', 0},
        {"/opt/vorla/VorlaRun /S", 'S', 0},
        {"/opt/vorla/VorlaRun -s", 'S', 0},
        {"/opt/vorla/VorlaRun /p 1234", 'P', 1234},
        {"/opt/vorla/VorlaRun /p:1234", 'P', 1234},
        {"/opt/vorla/VorlaRun /P", 'P', 0},
        {"/opt/vorla/VorlaRun /c:1234", 'C', 1234},
        {"/opt/vorla/VorlaRun /x", 'X', 0},
        {"/opt/vorla/VorlaRun /3", '3', 0},
        {"/opt/vorla/VorlaRun /", 'C', 0},             // slash at the very end
        {"/opt/vorla/VorlaRun -p 12 /s 7", 'S', 7},    // "/" wins over an earlier "-"
        {"/opt/vorla/VorlaRun x-p 5", 'P', 5},         // the first hyphen, wherever it is
        {"/opt/vorla/VorlaRun /p abc 12 34", 'P', 12}, // anything may precede the digits
        {"/opt/vorla/VorlaRun /p 4294967295", 'P', 4294967295u},
        // Beyond 32 bits: no number, never a wrapped one (4294968589 would wrap to 1293).
        {"/opt/vorla/VorlaRun /p 4294967296", 'P', 0},
        {"/opt/vorla/VorlaRun /p 4294968589", 'P', 0},
        {"/opt/vorla/VorlaRun /a 123456789012345678901234567890", 'A', 0},
        {"/opt/vorla-effect/VorlaRun", 'C', 0},        // hyphens of the path do not count
        {"\"/opt/my dir/x-y/VorlaRun\" /p 9", 'P', 9}, // quoted path with blanks
        {"\"/opt/my dir/x-y/VorlaRun\"", 'C', 0},
        {"VorlaRun -d", 'D', 0}, // started through the search path
    };
    for (const ParseCase& c : cases) {
        const QssSwitch parsed = SsParseSwitch(c.line);
        EXPECT_EQ(parsed.Letter, c.letter) << c.line;
        EXPECT_EQ(parsed.Number, c.number) << c.line;
    }
}

TEST(SsInstanceName, CapitalsDigitsAndUnderscoresOnly) {
    const std::string path = ProgramPath();
    const std::string name = SsInstanceName();
    ASSERT_EQ(name.size(), path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool raised = c >= 'a' && c <= 'z';
        const char expected = kept ? c : raised ? static_cast<char>(c - 32) : '_';
        EXPECT_EQ(name[i], expected) << "at " << i << " of " << path;
    }
}

// Records which handler ran and with which window number.
struct Calls {
    std::string order;
    unsigned long wnd = 0;
};
Calls calls;

void Note(QsaverSession& session, char which) {
    calls.order += which;
    calls.wnd = session.Wnd;
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VORLA_SETTINGS_DIR", settings.Path().c_str(), 1);
        calls = Calls{};
    }
    void TearDown() override {
        SsFree(session);
        unsetenv("VORLA_SETTINGS_DIR");
    }
    void Make(const std::string& arguments) {
        SsFree(session);
        session = SsCreate("/opt/vorla/VorlaRun " + arguments);
        ASSERT_NE(session, nullptr);
        SsSetShow(*session, [](QsaverSession& s) { Note(s, 'S'); });
        SsSetConfigure(*session, [](QsaverSession& s) { Note(s, 'C'); });
        SsSetInstall(*session, [](QsaverSession& s) { Note(s, 'D'); });
        SsSetUninstall(*session, [](QsaverSession& s) { Note(s, 'U'); });
        session->OnPassword = [](QsaverSession& s) { Note(s, 'A'); };
    }
    // A session is one per program file, and every test program of this folder is the same
    // file: sessions of tests that ctest runs side by side must take turns.
    TestLock turn{"saver-sessions"};
    TempDir settings;
    QsaverSession* session = nullptr;
};

TEST_F(SessionTest, DispatchesEachSwitchToItsHandler) {
    const std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY"); // without a display the "Display Properties" window is 0
    const struct {
        const char* arguments;
        const char* order;
        unsigned long wnd;
    } cases[] = {
        {"/s", "S", 0}, {"-S", "S", 0},   {"", "C", 0},       {"/c:77", "C", 0},
        {"/l", "C", 0}, {"/q 5", "C", 0}, {"/a 42", "A", 42}, {"/d", "D", 0},
        {"/p", "", 0},  {"/p 0", "", 0},  {"/u", "U", 0},     {"-U", "U", 0},
    };
    for (const auto& c : cases) {
        Make(c.arguments);
        calls = Calls{};
        SsSetPreviewPaint(*session, [](QsaverSession& s) { Note(s, 'P'); });
        SsRun(*session);
        EXPECT_EQ(calls.order, c.order) << c.arguments;
        EXPECT_EQ(calls.wnd, c.wnd) << c.arguments;
    }
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(SessionTest, EmptySlotsDoNothing) {
    session = SsCreate("/opt/vorla/VorlaRun /a 3");
    ASSERT_NE(session, nullptr);
    SsRun(*session); // no password handler: nothing happens, nothing fails
    EXPECT_EQ(calls.order, "");
}

// A failing handler ends the dispatch; the failure is said and becomes the exit status.
TEST_F(SessionTest, FailingHandlerIsSaidAndTheNextRunDispatches) {
    Make("/s");
    SsSetShow(*session, [](QsaverSession&) { throw std::runtime_error("player gone"); });
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(SsRun(*session));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VorlaRun: player gone\n");
    EXPECT_EQ(session->ExitStatus, 1);
    SsSetShow(*session, [](QsaverSession& s) { Note(s, 'S'); });
    SsRun(*session);
    EXPECT_EQ(calls.order, "S");
}

TEST_F(SessionTest, SecondSessionOfTheSameFileIsRefusedUntilTheFirstIsFreed) {
    Make("/s");
    EXPECT_EQ(SsCreate("/opt/vorla/VorlaRun /s"), nullptr);
    SsFree(session);
    EXPECT_EQ(session, nullptr);
    session = SsCreate("/opt/vorla/VorlaRun /s");
    EXPECT_NE(session, nullptr);
}

TEST_F(SessionTest, ConfigureFindsTheDisplayPropertiesWindow) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    const std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", server.Display().c_str(), 1);
    // A top-level window of that title, made by a separate client as a desktop would.
    const pid_t holder = StartChild({HelperPath("titled_window"), "Display Properties"},
                                    {{"DISPLAY", server.Display()}}, "/dev/null");
    ASSERT_GT(holder, 0);
    ASSERT_NO_FATAL_FAILURE(Make("/c"));
    unsigned long found = 0;
    WaitFor(
        [&] {
            calls = Calls{};
            SsRun(*session);
            found = calls.wnd;
            return found != 0;
        },
        10000);
    EXPECT_NE(found, 0u);
    kill(holder, SIGTERM);
    WaitChild(holder, 5000);
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
}

// An X server resets when its last client leaves and meanwhile drops new connections: the
// connection that looked for "Display Properties" stays open until the dialog has ended, so
// that the dialog's own connection never meets a server without clients.
TEST_F(SessionTest, ConfigureKeepsTheDisplayConnectedWhileTheDialogRuns) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    const std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", server.Display().c_str(), 1);
    Make("/x");
    static bool connected = false;
    SsSetConfigure(*session, [](QsaverSession&) { connected = XdConnection() != nullptr; });
    SsRun(*session);
    EXPECT_TRUE(connected);
    EXPECT_EQ(XdConnection(), nullptr) << "still connected after the dialog";
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(SessionTest, InstallWritesSystemIniAndActivatesTheSaver) {
    const std::string ini = settings.Path() + "/system.ini";
    WriteFile(ini,
              "[Boot]\r\nshell=explorer\r\nscrnsave.exe=OLD.SCR\r\n\r\n[drivers]\r\nwave=x\r\n");
    SsInstall("/opt/vorla/VorlaRun");
    EXPECT_EQ(SsSystemIni(), ini);
    EXPECT_EQ(ReadFile(ini), "[Boot]\r\nshell=explorer\r\nSCRNSAVE.EXE=/opt/vorla/VorlaRun\r\n"
                             "\r\n[drivers]\r\nwave=x\r\n");
    EXPECT_EQ(RegGetStr(HKEY_CURRENT_USER, "\\Control Panel\\Desktop", "ScreenSaveActive", ""),
              "1");
}

TEST_F(SessionTest, InstallKeepsTheRestOfSystemIni) {
    const std::string ini = settings.Path() + "/system.ini";
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        // No boot section: appended at the end.
        {"; keep me\n[386Enh]\nwoafont=dosapp.fon\n",
         "; keep me\n[386Enh]\nwoafont=dosapp.fon\n[boot]\nSCRNSAVE.EXE=/usr/games/VorlaRun\n"},
        // A boot section without the key: after its last entry, before the blank line.
        {"[boot]\nshell=x\n\n[drivers]\nwave=y\n",
         "[boot]\nshell=x\nSCRNSAVE.EXE=/usr/games/VorlaRun\n\n[drivers]\nwave=y\n"},
        // The key in another section does not count.
        {"[other]\nSCRNSAVE.EXE=no\n",
         "[other]\nSCRNSAVE.EXE=no\n[boot]\nSCRNSAVE.EXE=/usr/games/VorlaRun\n"},
        // No file yet.
        {nullptr, "[boot]\nSCRNSAVE.EXE=/usr/games/VorlaRun\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(ini);
        if (c.before != nullptr) WriteFile(ini, c.before);
        SsInstall("/usr/games/VorlaRun");
        EXPECT_EQ(ReadFile(ini), c.after) << (c.before ? c.before : "(no file)");
    }
}

} // namespace

namespace {

// SsPreview itself, in this process: without OnPreviewPaint the area is painted black, and
// the preview ends when its parent goes. A second thread plays the display settings on a
// connection of its own.
TEST(PreviewWindow, WithoutPaintHandlerTheAreaIsBlackAndDestroyingTheParentEndsIt) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    setenv("DISPLAY", server.Display().c_str(), 1);
    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 30, 0,
                                              0, WhitePixel(display, 0));
    XMapWindow(display, parent);
    XSync(display, False);

    QsaverSession session{};
    session.Wnd = parent;
    std::vector<uint8_t> shown;
    std::thread settings([&] {
        // Black once painted, then the parent goes away.
        WaitFor(
            [&] {
                shown = ReadRgb(display, parent, 40, 30, parent);
                return std::all_of(shown.begin(), shown.end(), [](uint8_t v) { return v == 0; });
            },
            10000);
        XDestroyWindow(display, parent);
        XSync(display, False);
    });
    SsPreview(session); // returns once the preview window is gone
    settings.join();
    EXPECT_EQ(session.Width, 40);
    EXPECT_EQ(session.Height, 30);
    EXPECT_NE(session.PreviewWnd, 0u);
    ASSERT_EQ(shown.size(), 40u * 30u * 3u);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint8_t v) { return v == 0; }));
    XCloseDisplay(display);
    unsetenv("DISPLAY");
}

} // namespace
