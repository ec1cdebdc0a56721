// VorlaMain full screen on a private Xvfb at 24 bits: what the user sees, the cursor the show
// parks itself, a key that ends the show, and another program holding the input grab.
#include "InstalledPlayer.h"
#include "tests/support/SdlLibrary.h"

#include <array>
#include <map>

namespace {

// The first picture's index map: a box of changing values in the middle of a black screen.
// The box is centred, so a mirrored or flipped picture covers the same pixels.
constexpr int32_t BoxLeft = 160, BoxTop = 120, BoxRight = 480, BoxBottom = 360;
bool InBox(int32_t x, int32_t y) {
    return x >= BoxLeft && x < BoxRight && y >= BoxTop && y < BoxBottom;
}
uint8_t BoxValue(int32_t x, int32_t y) {
    return InBox(x, y) ? uint8_t(1 + (x * 7 + y * 3) % 255) : 0;
}

class OnXvfb : public Installed {
  public:
    Xvfb server{"640x480x24"};
    std::string shot = temp.Path() + "/screen.xwd";
    std::string rgb = temp.Path() + "/screen.rgb";

    void SetUp() override {
        Installed::SetUp();
        ASSERT_TRUE(server.Running());
        WriteFrameDelay(40); // the fewest frames for the reveal's seconds
    }
    EnvChanges X() { return Env({{"DISPLAY", server.Display()}, {"SDL_VIDEODRIVER", Unset}}); }
    bool Tool(const std::vector<std::string>& argv) {
        int status = WaitChild(StartChild(argv, {{"DISPLAY", server.Display()}}), 20000);
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The screen as 640 x 480 RGB triples, empty when it could not be taken.
    std::string Screenshot() {
        if (!Tool({"/usr/bin/xwd", "-root", "-silent", "-out", shot}) ||
            !Tool({"/usr/bin/convert", shot, "-depth", "8", "rgb:" + rgb}))
            return "";
        return ReadFile(rgb);
    }
    pid_t HoldTheGrab();
};

// True when the screen shows the box picture: black around the box, and inside it every pixel
// value shown in one colour (the palette's), for one of the picture's variations; most of the
// box is lit.
bool ShowsThePicture(const std::string& screen, std::string& why) {
    if (screen.size() != 640 * 480 * 3) {
        why = "no screenshot";
        return false;
    }
    auto colour = [&](int32_t x, int32_t y) {
        const size_t at = size_t(y * 640 + x) * 3;
        return uint32_t(uint8_t(screen[at])) << 16 | uint32_t(uint8_t(screen[at + 1])) << 8 |
               uint32_t(uint8_t(screen[at + 2]));
    };
    // The ring around the box stays black (captions, if any, sit in the corners).
    for (int32_t y = BoxTop - 30; y < BoxBottom + 30; ++y)
        for (int32_t x = BoxLeft - 30; x < BoxRight + 30; ++x)
            if (!InBox(x, y) && colour(x, y) != 0) {
                why = "lit outside the box at " + std::to_string(x) + "," + std::to_string(y);
                return false;
            }
    int lit = 0;
    for (int32_t y = BoxTop; y < BoxBottom; ++y)
        for (int32_t x = BoxLeft; x < BoxRight; ++x)
            lit += colour(x, y) != 0;
    if (lit < (BoxRight - BoxLeft) * (BoxBottom - BoxTop) / 3) {
        why = "box mostly dark: " + std::to_string(lit);
        return false;
    }
    for (int variant = 0; variant < 3; ++variant) {
        std::map<uint8_t, uint32_t> shown;
        int conflicts = 0;
        for (int32_t y = BoxTop; y < BoxBottom; ++y)
            for (int32_t x = BoxLeft; x < BoxRight; ++x) {
                int32_t px = variant == 0 ? 639 - x : x;
                int32_t py = variant == 1 ? 479 - y : y;
                auto [it, added] = shown.emplace(BoxValue(px, py), colour(x, y));
                conflicts += !added && it->second != colour(x, y);
            }
        if (conflicts == 0) return true;
    }
    why = "colours do not follow the picture's values";
    return false;
}

TEST_F(OnXvfb, ShowRevealsThePictureSurvivesItsCursorParkingAndEndsOnAKey) {
    WritePack(data + "data.dat", {PatternRecord(640, 480, BoxValue)});
    pid_t pid = Start(X(), {"log"});
    ASSERT_GT(pid, 0);
    // The first picture grows for 8 to 10 seconds, then is held for 12.
    std::string why;
    bool shown = WaitFor([&] { return ShowsThePicture(Screenshot(), why); }, 40000);
    EXPECT_TRUE(shown) << why << "\n" << Log() << ReadFile(output);
    // The show parked the cursor when it prepared the picture, and is still running.
    ASSERT_EQ(WaitChild(pid, 10), -1) << Log() << ReadFile(output);
    EXPECT_NE(Log().find("Video driver: x11"), std::string::npos) << Log();
    EXPECT_EQ(MappedSdl(pid), MappedSdl(getpid()));

    // Small moves do not end the show; a key does, after the fade to black.
    EXPECT_TRUE(Tool({"/usr/bin/xdotool", "mousemove_relative", "--", "-5", "-5"}));
    EXPECT_EQ(WaitChild(pid, 500), -1);
    ASSERT_TRUE(Tool({"/usr/bin/xdotool", "key", "space"}));
    int status = WaitChild(pid, 15000);
    ASSERT_NE(status, -1) << "the key did not end the show";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Setting("PicRndState"), "X");
    std::string screen = Screenshot();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\0'), std::ptrdiff_t(screen.size()))
        << "the screen was not left black";
}

// The hidden cursor is parked where a move in any direction can end the show.
TEST_F(OnXvfb, AMoveRightAndDownEndsTheShow) {
    WritePack(data + "data.dat", {PatternRecord(640, 480, BoxValue)});
    pid_t pid = Start(X(), {"log"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("ImgCount=1") != std::string::npos; }, 20000))
        << Log() << ReadFile(output);
    // The picture was prepared and the cursor parked; give the show a few frames.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(WaitChild(pid, 10), -1) << Log() << ReadFile(output);
    EXPECT_TRUE(Tool({"/usr/bin/xdotool", "mousemove_relative", "--", "100", "100"}));
    int status = WaitChild(pid, 15000);
    ASSERT_NE(status, -1) << "moving the mouse right and down did not end the show";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Two pictures, stored progress ".X", and another client holding the input grab; the
// holder's pid, or -1 when it never took the grab.
pid_t OnXvfb::HoldTheGrab() {
    WritePictures(2);
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", ".X");
    const std::string holderOut = temp.Path() + "/holder.txt";
    const pid_t holder =
        StartChild({HelperPath("grab_holder")}, {{"DISPLAY", server.Display()}}, holderOut);
    if (!WaitFor([&] { return ReadFile(holderOut).find("grabbed") != std::string::npos; }, 60000))
        return -1;
    return holder;
}

TEST_F(OnXvfb, AnotherProgramsInputGrabDoesNotHangThePlayer) {
    const pid_t holder = HoldTheGrab();
    ASSERT_GT(holder, 0);
    pid_t pid = Start(X(), {"log"});
    int status = WaitChild(pid, 20000);
    kill(holder, SIGKILL);
    WaitChild(holder, 5000);
    ASSERT_NE(status, -1) << "the player hung on the grab";
    // A show that could not start says why, in one line, and fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(ReadFile(output).find("cannot open the screen: Another program holds the keyboard"),
              std::string::npos)
        << ReadFile(output);
    EXPECT_NE(Log().find("Error in SetVideoMode"), std::string::npos) << Log() << ReadFile(output);
    EXPECT_EQ(Setting("PicRndState"), ".X");
    // No full-screen window is left behind for the rest of the playback.
    EXPECT_EQ(Log().find("Video driver:"), std::string::npos);
}

TEST_F(OnXvfb, SigtermDuringTheGrabWaitEndsWithoutOpeningTheScreen) {
    const pid_t holder = HoldTheGrab();
    ASSERT_GT(holder, 0);
    pid_t pid = Start(X(), {"log"});
    // The player is waiting for the grab (it waits up to two seconds); a daemon stops it now.
    ASSERT_TRUE(WaitFor([&] { return Log().find("SDLWrapper") != std::string::npos; }, 60000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    // The grab ends right after: a player that did not take the request would open now.
    kill(holder, SIGKILL);
    WaitChild(holder, 5000);
    int status = WaitChild(pid, 20000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(output);
    EXPECT_EQ(Log().find("Video driver:"), std::string::npos) << Log();
    EXPECT_EQ(ReadFile(output).find("cannot open"), std::string::npos) << ReadFile(output);
    EXPECT_EQ(Setting("PicRndState"), ".X");
}

// A pack without pictures: on the full screen a box says why, and a stop request still ends
// the player while the box waits; in a daemon's window it is one line on standard error,
// never a box over the locked screen.
TEST_F(OnXvfb, APackWithoutPicturesIsABoxOnTheFullScreenAndALineInAWindow) {
    WritePack(data + "data.dat", {});
    const std::string said = "No pictures to show: \"" + data + "data.dat\" is empty.";
    pid_t pid = Start(X());
    int status = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            return XDoTool(server.Display(), {"search", "--name", "^Vorlamain$"}) ||
                   (status = WaitChild(pid, 0)) != -1;
        },
        20000))
        << "no box";
    ASSERT_EQ(status, -1) << "the player ended without a box:\n" << ReadFile(output);
    kill(pid, SIGTERM);
    ASSERT_NE(WaitChild(pid, 10000), -1) << "the box held the player";

    std::filesystem::remove(output);
    pid = Start(X(), {"--root"});
    status = WaitChild(pid, 20000);
    ASSERT_NE(status, -1) << "the player did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(ReadFile(output), "Vorlamain: " + said + "\n");
}

} // namespace
