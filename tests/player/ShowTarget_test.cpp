// Where the show goes: the window options of screen-saver daemons and the environment.
#include "platform/HostWindow.h"
#include "player/ShowTarget.h"

#include <gtest/gtest.h>

namespace {

// Accepted text is a whole number from 1 to 0xffffffff, with nothing before or after it. The two
// rows just past that range matter because unsigned long is 64 bits wide on 64-bit Linux and holds
// them without overflow: cut to 32 bits, 4294968589 would pass as window 1293.
TEST(HostParseId, DecimalAndHexWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        bool ok;
        unsigned long id;
    };
    const Case cases[] = {
        {"0x400D80", true, 0x400D80},
        {"4197760", true, 4197760},
        {"0xffffffff", true, 0xffffffff},
        {"0x100000000", false, 0},
        {"4294968589", false, 0},
        {"0", false, 0},
        {"-5", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
        {" 12", false, 0},
        {"0x", false, 0},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so an id parsed from an earlier row cannot satisfy this one.
        unsigned long id = 0;
        EXPECT_EQ(HostParseId(c.text, id), c.ok) << c.text;
        // For refused text the test makes no claim about what id holds afterwards.
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.text;
        }
    }
}

// Runs each row through both stages, the parsing of the arguments and then the choice of target
// from options and environment, without a Wayland display.
TEST(ShowTarget, WindowOptionsEnvironmentAndRoot) {
    struct Case {
        std::vector<std::string> args;
        // Null stands for an unset variable and "" for one set but empty; both leave the show
        // without a lent window, while text that is no id is refused.
        const char* env;
        bool ok, window, root;
        // Compared only for a window that is not the root; 0 there means that no id was lent, as
        // with --window.
        unsigned long id;
    };
    const Case cases[] = {
        {{}, nullptr, true, false, false, 0},
        {{"log"}, nullptr, true, false, false, 0},
        {{"--root"}, nullptr, true, true, true, 0},
        {{"-root"}, nullptr, true, true, true, 0},
        {{"--window-id", "0x400D80"}, nullptr, true, true, false, 0x400D80},
        {{"-window-id", "77"}, nullptr, true, true, false, 77},
        // xscreensaver's settings preview: --root, then the pane.
        {{"--root", "--window-id", "0x400D80"}, "0x200001", true, true, false, 0x400D80},
        // The daemon's window wins over --root.
        {{"--root"}, "0x200001", true, true, false, 0x200001},
        {{}, "0x200001", true, true, false, 0x200001},
        {{}, "", true, false, false, 0},
        {{"--window-id"}, nullptr, false, false, false, 0},
        {{"--window-id", "root"}, nullptr, false, false, false, 0},
        {{"--root"}, "garbage", false, false, false, 0},
        // A window of its own, for trying the show by hand.
        {{"--window"}, nullptr, true, true, false, 0},
    };
    for (const Case& c : cases) {
        Qtarget target;
        const std::string label =
            ::testing::PrintToString(c.args) + " env " + (c.env ? c.env : "-");
        QplayerOptions options;
        std::string error;
        const bool parsed = PlayerOptionsParse(c.args, options, error);
        // A row may be refused at either stage. When parsing fails, && skips ShowTargetFrom and
        // target stays as constructed.
        EXPECT_EQ(parsed && ShowTargetFrom(options, c.env, nullptr, target), c.ok) << label;
        if (!c.ok) {
            // The message is in error or in target.Error, depending on the stage that refused, so
            // one of them is enough.
            EXPECT_FALSE(error.empty() && target.Error.empty()) << label;
            continue;
        }
        EXPECT_EQ(target.Window, c.window) << label;
        EXPECT_EQ(target.Root, c.root) << label;
        if (c.window && !c.root) {
            EXPECT_EQ(target.Id, c.id) << label;
        }
    }
}

TEST(ShowTarget, HelpIsRecognised) {
    for (const char* help : {"--help", "-help", "-h"}) {
        QplayerOptions options;
        std::string error;
        ASSERT_TRUE(PlayerOptionsParse({help}, options, error)) << error;
        EXPECT_TRUE(options.Help) << help;
    }
    EXPECT_NE(PlayerUsage("vorlamain").find("--window-id"), std::string::npos);
}

} // namespace

namespace {

// Wayland or X11 for the full screen: the environment, the options that choose by hand, the
// layers, and the combinations refused (a lent window is X11 whatever is asked).
TEST(ShowTarget, WaylandOrX11) {
    // In accepted rows an empty reason must be empty, while a null one is not compared. An empty
    // waylandDisplay counts as not set, just like null.
    struct Case {
        std::vector<std::string> args;
        const char* xscreensaverWindow;
        const char* waylandDisplay;
        bool ok, used;
        QsurfaceRole role;
        const char* reason;
    };
    const Case cases[] = {
        {{}, nullptr, nullptr, true, false, SurfaceFullScreen, "WAYLAND_DISPLAY is not set"},
        {{}, nullptr, "", true, false, SurfaceFullScreen, "WAYLAND_DISPLAY is not set"},
        {{}, nullptr, "wayland-1", true, true, SurfaceFullScreen, "WAYLAND_DISPLAY is set"},
        {{"--x11"}, nullptr, "wayland-1", true, false, SurfaceFullScreen, "--x11"},
        {{"--wayland"}, nullptr, nullptr, true, true, SurfaceFullScreen, "--wayland"},
        {{"--overlay"}, nullptr, "wayland-1", true, true, SurfaceOverlay, "--overlay"},
        {{"--background"}, nullptr, "wayland-1", true, true, SurfaceBackground, "--background"},
        {{"--output", "DP-1"}, nullptr, "wayland-1", true, true, SurfaceFullScreen, nullptr},
        // A daemon's window stays X11, and no Wayland choice is made for it.
        {{"--root"}, nullptr, "wayland-1", true, false, SurfaceFullScreen, ""},
        {{}, "0x200001", "wayland-1", true, false, SurfaceFullScreen, ""},
        {{"--overlay"}, nullptr, nullptr, false, false, SurfaceFullScreen, nullptr},
        {{"--overlay", "--background"},
         nullptr,
         "wayland-1",
         false,
         false,
         SurfaceFullScreen,
         nullptr},
        {{"--x11", "--overlay"}, nullptr, "wayland-1", false, false, SurfaceFullScreen, nullptr},
        {{"--x11", "--wayland"}, nullptr, "wayland-1", false, false, SurfaceFullScreen, nullptr},
        {{"--x11", "--output", "DP-1"}, nullptr, nullptr, false, false, SurfaceFullScreen, nullptr},
        {{"--root", "--overlay"}, nullptr, "wayland-1", false, false, SurfaceFullScreen, nullptr},
        {{"--overlay"}, "0x200001", "wayland-1", false, false, SurfaceFullScreen, nullptr},
        {{"--window", "--wayland"}, nullptr, "wayland-1", false, false, SurfaceFullScreen, nullptr},
    };
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.args) + " window " +
                                  (c.xscreensaverWindow ? c.xscreensaverWindow : "-") +
                                  " wayland " + (c.waylandDisplay ? c.waylandDisplay : "-");
        QplayerOptions options;
        std::string error;
        // Parsing must succeed even for the rows that are refused: the conflicts are left to
        // ShowTargetFrom, which also sees the environment. So --overlay alone parses the same way
        // each time, yet is accepted with wayland-1 and refused with no display or with the lent
        // window 0x200001.
        ASSERT_TRUE(PlayerOptionsParse(c.args, options, error)) << label << ": " << error;
        Qtarget target;
        // A mismatch ends the whole test here, so the rows after it are not tried.
        ASSERT_EQ(ShowTargetFrom(options, c.xscreensaverWindow, c.waylandDisplay, target), c.ok)
            << label << ": " << target.Error;
        if (!c.ok) {
            // Since parsing succeeded, the explanation has to come from target.Error alone.
            EXPECT_FALSE(target.Error.empty()) << label;
            continue;
        }
        EXPECT_EQ(target.Wayland.Used, c.used) << label;
        // Holds for X11 rows too: where Wayland is not used, the role is still SurfaceFullScreen.
        EXPECT_EQ(target.Wayland.Role, c.role) << label;
        if (c.reason != nullptr) {
            EXPECT_EQ(target.Wayland.Reason, c.reason) << label;
        }
    }
}

} // namespace
