// The error box on a real display: a modal GTK dialog captioned with the program's title that
// the user closes with Enter.
#include "tests/support/TestKit.h"

#include <gtest/gtest.h>

TEST(ErrorBoxOnDisplay, ShowsTheCaptionAndClosesOnEnter) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    TempDir dir;
    const pid_t box = StartChild({HelperPath("error_box_show"), "Data folder does not exist!"},
                                 {{"DISPLAY", server.Display()}}, dir.File("output.txt"));
    ASSERT_GT(box, 0);
    // The caption is the program file's name up to its first ".", later letters in lower case.
    ASSERT_TRUE(XDoTool(server.Display(),
                        {"search", "--sync", "--onlyvisible", "--name", "^error_box_show$"},
                        dir.File("ids.txt")))
        << ReadFile(dir.File("output.txt"));
    const std::string ids = ReadFile(dir.File("ids.txt"));
    const std::string id = ids.substr(0, ids.find('\n'));
    EXPECT_EQ(WaitChild(box, 300), -1) << "the box did not wait for the user";
    ASSERT_TRUE(XDoTool(server.Display(), {"windowfocus", "--sync", id}));
    ASSERT_TRUE(XDoTool(server.Display(), {"key", "Return"}));
    const int status = WaitChild(box, 15000);
    ASSERT_NE(status, -1) << "Enter did not close the box";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(dir.File("output.txt")).find("Data folder"), std::string::npos)
        << "the box fell back to standard error although a display was there";
}
