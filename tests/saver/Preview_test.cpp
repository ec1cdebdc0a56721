// The preview as the display settings run it: VorlaRun /p <window> under Xvfb paints the
// built-in picture scaled to the parent window, repaints what gets uncovered, and ends when
// the parent is destroyed or on SIGTERM. On an 8-bit PseudoColor screen the picture goes
// through the colour reduction and shows with a colormap of its own.
// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "framework/image/ImgBlock.h"
#include "saver/PreviewPicture.h"
#include "tests/support/TestKit.h"
#include "tests/support/XReadBack.h"

#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The built-in picture as ImgSmoothResize scales it, as red, green, blue bytes.
std::vector<uint8_t> ExpectedPicture(int32_t width, int32_t height) {
    Qimage picture;
    ImgClear(picture);
    ImgFromBlock(PreviewPicture, picture);
    ImgSmoothResize(picture, picture, width, height);
    std::vector<uint8_t> rgb;
    for (int32_t i = 0; i < width * height; ++i) {
        const uint8_t* p = picture.data + i * picture.bytesPerPixel;
        rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
    ImgFree(picture);
    return rgb;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// Windows of VorlaRun may vanish while the test looks at them; that must fail the test,
// not end the test program as Xlib's default handler would.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class PreviewTest : public ::testing::Test {
  protected:
    void Start(const std::string& screen, int width, int height, int border = 0) {
        server = std::make_unique<Xvfb>(screen);
        ASSERT_TRUE(server->Running());
        display = XOpenDisplay(server->Display().c_str());
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(IgnoreXError);
        // The display settings' preview area: a window of the desktop's own.
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 30, 20, width, height,
                                     border, 0, WhitePixel(display, DefaultScreen(display)));
        XMapWindow(display, parent);
        XSync(display, False);
        program = folder.Path() + "/VorlaRun";
        std::filesystem::copy_file(VorlaRunPath(), program);
        run = StartChild({program, "/p", std::to_string(parent)},
                         {{"DISPLAY", server->Display()}, {"VORLA_SETTINGS_DIR", folder.Path()}},
                         folder.Path() + "/output.txt");
        ASSERT_GT(run, 0);
    }
    void TearDown() override {
        if (run > 0 && WaitChild(run, 0) == -1) {
            kill(run, SIGKILL);
            WaitChild(run, 5000);
        }
        if (display != nullptr) XCloseDisplay(display);
    }
    // The preview child of the parent, once it is there.
    Window Child() {
        Window child = 0;
        WaitFor(
            [&] {
                Window root, up, *children = nullptr;
                unsigned count = 0;
                if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0)
                    child = children[0];
                if (children != nullptr) XFree(children);
                return child != 0;
            },
            15000);
        return child;
    }
    // Waits until the parent area shows `expected` within `tolerance`; the final difference.
    double WaitForPicture(const std::vector<uint8_t>& expected, int width, int height,
                          Window colours, double tolerance) {
        double difference = 1e9;
        WaitFor(
            [&] {
                difference =
                    MeanDifference(ReadRgb(display, parent, width, height, colours), expected);
                return difference <= tolerance;
            },
            15000);
        return difference;
    }

    TempDir folder;
    std::unique_ptr<Xvfb> server;
    Display* display = nullptr;
    Window parent = 0;
    std::string program;
    pid_t run = -1;
};

TEST_F(PreviewTest, PaintsTheWholePictureScaledAndEndsWithItsParent) {
    Start("640x480x24", 152, 112);
    const Window child = Child();
    ASSERT_NE(child, 0u);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, child, &name));
    EXPECT_STREQ(name, "SSaver_Preview_Window");
    XFree(name);
    XClassHint hint;
    ASSERT_TRUE(XGetClassHint(display, child, &hint));
    EXPECT_STREQ(hint.res_class, "SSaver_Preview_Class");
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, child, &attributes);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 152);
    EXPECT_EQ(attributes.height, 112);

    // A true-colour screen shows the scaled picture exactly.
    const std::vector<uint8_t> expected = ExpectedPicture(152, 112);
    EXPECT_EQ(WaitForPicture(expected, 152, 112, parent, 0.0), 0.0);

    // Uncovering repaints: a window laid over the preview and taken away again.
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0,
                                             0, WhitePixel(display, 0));
    XMapWindow(display, cover);
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    EXPECT_EQ(WaitForPicture(expected, 152, 112, parent, 0.0), 0.0);

    XDestroyWindow(display, parent);
    XSync(display, False);
    const int status = WaitChild(run, 15000);
    ASSERT_TRUE(WIFEXITED(status)) << "VorlaRun outlived its preview area";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(folder.Path() + "/output.txt"), "");
}

TEST_F(PreviewTest, ChildExactlyFillsABorderedParent) {
    Start("640x480x24", 100, 70, 2);
    const Window child = Child();
    ASSERT_NE(child, 0u);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, child, &attributes);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 100);
    EXPECT_EQ(attributes.height, 70);
    EXPECT_EQ(WaitForPicture(ExpectedPicture(100, 70), 100, 70, parent, 0.0), 0.0);
}

TEST_F(PreviewTest, TerminationEndsThePreview) {
    Start("640x480x24", 80, 60);
    ASSERT_NE(Child(), 0u);
    kill(run, SIGTERM);
    const int status = WaitChild(run, 15000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PreviewTest, PaletteScreenShowsTheReducedPictureWithItsOwnColormap) {
    Start("1024x768x8", 152, 112);
    const Window child = Child();
    ASSERT_NE(child, 0u);
    // The reduction keeps the picture's look: on average within a few levels per channel.
    const std::vector<uint8_t> expected = ExpectedPicture(152, 112);
    EXPECT_LT(WaitForPicture(expected, 152, 112, child, 4.0), 4.0);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, child, &attributes);
    EXPECT_NE(attributes.colormap, DefaultColormap(display, DefaultScreen(display)));
    int count = 0;
    Colormap* installed = XListInstalledColormaps(display, child, &count);
    ASSERT_GT(count, 0);
    EXPECT_EQ(installed[0], attributes.colormap);
    XFree(installed);
    XDestroyWindow(display, parent);
    XSync(display, False);
    EXPECT_NE(WaitChild(run, 15000), -1);
}

TEST_F(PreviewTest, FailingPaintEndsThePreviewAndIsSaid) {
    // Wider than any picture may be (30000 pixels): scaling the picture fails.
    Start("640x480x24", 31000, 8);
    const int status = WaitChild(run, 15000);
    ASSERT_TRUE(WIFEXITED(status)) << "the preview outlived its failed paint";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string said = ReadFile(folder.Path() + "/output.txt");
    EXPECT_EQ(said.rfind("VorlaRun: ", 0), 0u) << said;
}

TEST_F(PreviewTest, NumberThatIsNoWindowEndsAtOnceAndSaysSo) {
    Start("640x480x24", 40, 30);
    ASSERT_NE(Child(), 0u);
    const pid_t other =
        StartChild({VorlaRunPath(), "/p", "123456789"},
                   {{"DISPLAY", server->Display()}, {"VORLA_SETTINGS_DIR", folder.Path()}},
                   folder.Path() + "/other.txt");
    const int status = WaitChild(other, 15000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(folder.Path() + "/other.txt"),
              "VorlaRun: cannot paint the preview: there is no window 123456789\n");
}

// The root window is no preview area (refused, and said), and a number beyond 32 bits names
// no window: the preview ends at once, as for no number, instead of covering the desktop.
TEST(PreviewRefusal, RootWindowAndNumbersBeyond32BitsEndAtOnce) {
    Xvfb server;
    ASSERT_TRUE(server.Running());
    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    const unsigned long root = DefaultRootWindow(display);
    TempDir folder;
    const std::string program = folder.Path() + "/VorlaRun";
    std::filesystem::copy_file(VorlaRunPath(), program);
    const struct {
        std::string number;
        int exit;
        std::string said;
    } cases[] = {
        {std::to_string(root), 1,
         "VorlaRun: cannot paint the preview: window " + std::to_string(root) +
             " is a root window\n"},
        {std::to_string(root + (1ull << 32)), 0, ""},
    };
    for (const auto& [number, exit, said] : cases) {
        std::filesystem::remove(folder.Path() + "/output.txt");
        const pid_t run =
            StartChild({program, "/p", number},
                       {{"DISPLAY", server.Display()}, {"VORLA_SETTINGS_DIR", folder.Path()}},
                       folder.Path() + "/output.txt");
        const int status = WaitChild(run, 15000);
        if (status == -1) {
            kill(run, SIGKILL);
            WaitChild(run, 5000);
        }
        ASSERT_TRUE(WIFEXITED(status)) << number << ": the preview took the root window";
        EXPECT_EQ(WEXITSTATUS(status), exit) << number;
        EXPECT_EQ(ReadFile(folder.Path() + "/output.txt"), said) << number;
    }
    XCloseDisplay(display);
}

} // namespace
