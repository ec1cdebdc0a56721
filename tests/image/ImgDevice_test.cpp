// Drawing pictures onto X windows: the row helpers, the rectangle corrections, every depth on
// a true-colour screen, stretching, and the reduction with its own colormap on an 8-bit
// PseudoColor screen.
// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "framework/image/ImgDevice.h"

#include "platform/XDisplay.h"
#include "tests/support/TestKit.h"
#include "tests/support/XReadBack.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

TEST(DibRows, RowBytesRoundUpToTheAlignment) {
    const struct {
        int32_t width, bits, alignment, expected;
    } cases[] = {
        {160, 24, 4, 480}, {150, 24, 4, 452}, {1, 8, 4, 4}, {3, 15, 4, 8},
        {-3, 32, 4, 12},   {5, 16, 2, 10},    {7, 8, 8, 8}, {0, 24, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DibRowBytes(c.width, c.bits, c.alignment), c.expected)
            << c.width << "x" << c.bits << " align " << c.alignment;
}

TEST(DibRows, CopyRowsMakesABottomUpBitmapAndLeavesThePaddingAlone) {
    // 3 rows of 2 pixels at 24 bits: packed rows of 6 bytes, padded rows of 8.
    uint8_t packed[18];
    for (int i = 0; i < 18; ++i)
        packed[i] = static_cast<uint8_t>(i + 1);
    uint8_t padded[24];
    std::memset(padded, 0xEE, sizeof padded);
    DibCopyRows(packed, padded, 2, 24, 3);
    const uint8_t expected[24] = {13, 14, 15,   16,   17, 18, 0xEE, 0xEE, 7, 8, 9,    10,
                                  11, 12, 0xEE, 0xEE, 1,  2,  3,    4,    5, 6, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(padded, expected, sizeof expected));
}

// A picture whose pixel (x, y) has red 40x+1, green 30y+2 and blue 7(x+y)+3, stored at the
// precision of the depth.
void MakePicture(Qimage& picture, int32_t width, int32_t height, int32_t bits) {
    ImgClear(picture);
    ImgAlloc(picture, width, height, bits);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t r = static_cast<uint8_t>(40 * x + 1);
            const uint8_t g = static_cast<uint8_t>(30 * y + 2);
            const uint8_t b = static_cast<uint8_t>(7 * (x + y) + 3);
            uint8_t* p = picture.data + (y * width + x) * picture.bytesPerPixel;
            uint16_t word = 0;
            if (bits == 16)
                word = static_cast<uint16_t>((b >> 3) | ((g >> 2) << 5) | ((r >> 3) << 11));
            if (bits == 15)
                word = static_cast<uint16_t>((b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10));
            if (bits == 24 || bits == 32) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            } else {
                std::memcpy(p, &word, 2);
            }
        }
}

// What the screen shows for pixel (x, y) of MakePicture: short channels widen by repeating
// their top bits.
void Expected(int32_t x, int32_t y, int32_t bits, uint8_t (&rgb)[3]) {
    const uint8_t r = static_cast<uint8_t>(40 * x + 1);
    const uint8_t g = static_cast<uint8_t>(30 * y + 2);
    const uint8_t b = static_cast<uint8_t>(7 * (x + y) + 3);
    auto widen = [](uint8_t v, int keep) {
        int wide = (v >> (8 - keep)) << (8 - keep);
        wide |= wide >> keep;
        wide |= wide >> (2 * keep);
        return static_cast<uint8_t>(wide);
    };
    const int greenBits = bits == 16 ? 6 : 5;
    const bool full = bits == 24 || bits == 32;
    rgb[0] = full ? r : widen(r, 5);
    rgb[1] = full ? g : widen(g, greenBits);
    rgb[2] = full ? b : widen(b, 5);
}

// A white window of its own on a private Xvfb, drawn into through the device layer.
class DrawTest : public ::testing::Test {
  protected:
    void Open(const std::string& screen) {
        server = std::make_unique<Xvfb>(screen);
        ASSERT_TRUE(server->Running());
        setenv("DISPLAY", server->Display().c_str(), 1);
        ASSERT_TRUE(XdOpen());
        display = XdConnection();
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0,
                                     WhitePixel(display, DefaultScreen(display)));
        XMapWindow(display, window);
        XSync(display, False);
        dc = XdcForWindow(window);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override {
        XdcFree(dc);
        XdClose();
        unsetenv("DISPLAY");
    }
    std::vector<uint8_t> Shown(int width, int height) {
        return ReadRgb(display, window, width, height, window);
    }
    void Clear() {
        XClearWindow(display, window);
        XSync(display, False);
    }
    std::unique_ptr<Xvfb> server;
    Display* display = nullptr;
    Window window = 0;
    XdcHandle dc = nullptr;
};

TEST_F(DrawTest, EveryDepthShowsItsColoursOnATrueColourScreen) {
    Open("320x240x24");
    // Widths 4 and 5 take the direct and the padded path at every depth but 32 bits.
    for (int32_t bits : {15, 16, 24, 32}) {
        for (int32_t width : {4, 5}) {
            Qimage picture;
            MakePicture(picture, width, 3, bits);
            ImgDraw(picture, dc, 2, 1);
            const std::vector<uint8_t> shown = Shown(8, 5);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    uint8_t rgb[3];
                    Expected(x, y, bits, rgb);
                    const uint8_t* s = &shown[((y + 1) * 8 + x + 2) * 3];
                    for (int c = 0; c < 3; ++c)
                        EXPECT_EQ(s[c], rgb[c]) << bits << " bits, width " << width << " at " << x
                                                << "," << y << " channel " << c;
                }
            ImgFree(picture);
        }
    }
}

TEST_F(DrawTest, EightBitPicturesUseTheirPalette) {
    Open("320x240x24");
    Qimage picture;
    ImgClear(picture);
    ImgAlloc(picture, 3, 2, 8);
    for (int i = 0; i < 256; ++i) {
        picture.palette[i][0] = static_cast<uint8_t>(i);       // blue
        picture.palette[i][1] = static_cast<uint8_t>(255 - i); // green
        picture.palette[i][2] = static_cast<uint8_t>(i / 2);   // red
    }
    const uint8_t indexes[6] = {0, 10, 200, 255, 7, 128};
    std::memcpy(picture.data, indexes, 6);
    ImgDraw(picture, dc, 0, 0);
    const std::vector<uint8_t> shown = Shown(3, 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shown[3 * i], indexes[i] / 2);
        EXPECT_EQ(shown[3 * i + 1], 255 - indexes[i]);
        EXPECT_EQ(shown[3 * i + 2], indexes[i]);
    }
    ImgFree(picture);
}

TEST_F(DrawTest, RectangleIsCorrectedInPlaceAndSelectsThePart) {
    Open("320x240x24");
    Qimage picture;
    MakePicture(picture, 6, 5, 24);
    const struct {
        QdrawRect given, corrected;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 6, 5}},   // nothing given: the whole picture
        {{2, 1, 10, 10}, {2, 1, 4, 4}}, // past the right and bottom edges: cut back
        {{6, 5, 2, 2}, {0, 0, 2, 2}},   // left and top beyond the picture become 0
        {{1, 2, -3, 0}, {1, 2, 5, 3}},  // non-positive sizes become the picture's, then cut
    };
    for (const auto& c : cases) {
        QdrawRect rect = c.given;
        Clear();
        ImgDrawRect(picture, rect, dc, 10, 20, 0, 0, ImgModePlain);
        EXPECT_EQ(rect.left, c.corrected.left);
        EXPECT_EQ(rect.top, c.corrected.top);
        EXPECT_EQ(rect.width, c.corrected.width);
        EXPECT_EQ(rect.height, c.corrected.height);
        // The part drawn at (10, 20) is the corrected rectangle, and nothing beyond it.
        const std::vector<uint8_t> shown = Shown(20, 28);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const uint8_t* s = &shown[((20 + y) * 20 + 10 + x) * 3];
                uint8_t rgb[3] = {255, 255, 255}; // the window's white background
                if (x < rect.width && y < rect.height)
                    Expected(rect.left + x, rect.top + y, 24, rgb);
                EXPECT_EQ(s[0], rgb[0]) << "at " << x << "," << y;
                EXPECT_EQ(s[2], rgb[2]) << "at " << x << "," << y;
            }
    }
    ImgFree(picture);
}

TEST_F(DrawTest, StretchesOnlyWhenBothDestinationSizesAreGiven) {
    Open("320x240x24");
    Qimage picture;
    MakePicture(picture, 4, 3, 24);
    QdrawRect rect{0, 0, 0, 0};
    ImgDrawRect(picture, rect, dc, 0, 0, 12, 6, ImgModePlain); // 3 times as wide, twice as high
    std::vector<uint8_t> shown = Shown(12, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            uint8_t rgb[3];
            Expected(x / 3, y / 2, 24, rgb);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(shown[(y * 12 + x) * 3 + c], rgb[c]) << x << "," << y;
        }
    Clear();
    ImgDrawRect(picture, rect, dc, 0, 0, 12, 0, ImgModePlain); // one size 0: its own size
    shown = Shown(12, 6);
    uint8_t rgb[3];
    Expected(3, 2, 24, rgb);
    EXPECT_EQ(shown[(2 * 12 + 3) * 3], rgb[0]);
    EXPECT_EQ(shown[(0 * 12 + 4) * 3 + 1], 255); // beyond the picture: still white
    EXPECT_EQ(shown[(3 * 12 + 0) * 3 + 1], 255);
    ImgFree(picture);
}

TEST_F(DrawTest, PictureWithoutPixelsDrawsNothing) {
    Open("320x240x24");
    Qimage empty;
    ImgClear(empty);
    ImgDraw(empty, dc, 0, 0);
    EXPECT_EQ(Shown(1, 1)[1], 255);
}

TEST_F(DrawTest, PaletteScreenShowsTrueColourThroughItsOwnColormap) {
    Open("320x240x8");
    ASSERT_TRUE(DcIsPaletted(dc));
    Qimage picture;
    MakePicture(picture, 6, 5, 24);
    ImgDraw(picture, dc, 0, 0);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    const Colormap first = attributes.colormap;
    EXPECT_NE(first, DefaultColormap(display, DefaultScreen(display)));
    int installed = 0;
    Colormap* list = XListInstalledColormaps(display, window, &installed);
    bool found = false;
    for (int i = 0; i < installed; ++i)
        found = found || list[i] == first;
    XFree(list);
    EXPECT_TRUE(found) << "the picture's colormap is not installed";
    // 30 colours fit a palette: every pixel shows its own colour, within the reduction's
    // 64 levels per channel.
    const std::vector<uint8_t> shown = Shown(6, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t rgb[3];
            Expected(x, y, 24, rgb);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(shown[(y * 6 + x) * 3 + c], rgb[c], 4)
                    << x << "," << y << " channel " << c;
        }
    // The next true-colour draw replaces the colormap; the previous one is deleted.
    ImgDraw(picture, dc, 0, 0);
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_NE(attributes.colormap, first);
    ASSERT_TRUE(XdSync());
    static int failedRequest;
    failedRequest = 0;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
        failedRequest = e->error_code;
        return 0;
    });
    XColor probe;
    probe.pixel = 0;
    XQueryColors(display, first, &probe, 1);
    XSetErrorHandler(previous);
    EXPECT_EQ(failedRequest, BadColor) << "the previous colormap still exists";
    ImgFree(picture);
}

TEST_F(DrawTest, PaletteScreenShowsEightBitPicturesAsIndexesOfTheCurrentPalette) {
    Open("320x240x8");
    Qimage colours;
    MakePicture(colours, 6, 5, 24);
    ImgDraw(colours, dc, 0, 0); // makes and realises a palette of this unit
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    const Colormap made = attributes.colormap;
    Qimage indexes;
    ImgClear(indexes);
    ImgAlloc(indexes, 4, 1, 8);
    const uint8_t values[4] = {0, 17, 200, 255};
    std::memcpy(indexes.data, values, 4);
    ImgDraw(indexes, dc, 0, 0);
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.colormap, made); // no new palette for an 8-bit picture
    XImage* image = XGetImage(display, window, 0, 0, 4, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(XGetPixel(image, x, 0), values[x]) << "pixel " << x;
    XDestroyImage(image);
    ImgFree(indexes);
    ImgFree(colours);
}

} // namespace
