// The front-end's X connection: XdOpen waits a moment for a server that does not take
// connections yet (as while it resets after its last client left), and not at all without
// a display.
// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "platform/XDisplay.h"
#include "tests/support/TestKit.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A display number that no server uses, above the ones that -displayfd hands out first.
int FreeDisplayNumber() {
    for (int number = 400; number < 1000; ++number) {
        const std::string n = std::to_string(number);
        if (!FileExists("/tmp/.X11-unix/X" + n) && !FileExists("/tmp/.X" + n + "-lock"))
            return number;
    }
    return -1;
}

class XdOpenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* display = getenv("DISPLAY")) saved = display;
    }
    void TearDown() override {
        XdClose();
        if (saved.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", saved.c_str(), 1);
    }
    std::string saved;
};

TEST_F(XdOpenTest, WaitsForAServerThatIsNotReadyYet) {
    const int number = FreeDisplayNumber();
    ASSERT_GT(number, 0);
    const std::string name = ":" + std::to_string(number);
    setenv("DISPLAY", name.c_str(), 1);
    pid_t server = -1;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server = StartChild(
            {"/usr/bin/Xvfb", name, "-screen", "0", "64x64x24", "-nolisten", "tcp", "-noreset"}, {},
            "/dev/null");
    });
    const bool opened = XdOpen();
    later.join();
    XdClose();
    ASSERT_GT(server, 0);
    kill(server, SIGTERM);
    WaitChild(server, 5000);
    EXPECT_TRUE(opened);
}

TEST_F(XdOpenTest, WithoutDisplayFailsAtOnce) {
    unsetenv("DISPLAY");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(XdOpen());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

} // namespace
