// ImageFiles: small image files of every format vorlapack reads, made in code for the tests.
//
// libvips writes the formats it has a writer for (PNG, JPEG, GIF, TIFF, WebP, HEIC, AVIF); BMP
// and TGA are put together byte by byte here, so that a test controls exactly the layout it
// names (RLE4, RLE8, rows top-down or bottom-up).
//
//   const TestPicture picture = Quadrants(64, 48);
//   ASSERT_TRUE(SaveVips(picture, folder.File("a.png"), VipsPng));
//   WriteBytes(folder.File("a.bmp"), BmpBytes(picture, BmpLayout::Rle8));
#pragma once

#include "framework/photo/ImageDecode.h"
#include "tests/support/PackFixtures.h"

#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Colours by row from the top.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    const Rgb& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Four quadrants in colours whose plain grey averages are far apart: top left, top right,
// bottom left, bottom right.
constexpr Rgb QuadColours[4] = {{30, 60, 90}, {200, 100, 0}, {10, 20, 30}, {250, 250, 250}};
constexpr int QuadGreys[4] = {60, 100, 20, 250};

inline TestPicture Quadrants(int width, int height) {
    TestPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(QuadColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2)]);
    return picture;
}

inline TestPicture Solid(int width, int height, Rgb colour) {
    return {width, height, std::vector<Rgb>(size_t(width) * size_t(height), colour)};
}

// A smooth picture whose shape `seed` chooses: waves of a few periods across the whole picture,
// so that copies of it at several sizes look alike while two seeds look different.
inline TestPicture Waves(int width, int height, int seed) {
    TestPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double wave = std::sin((u * (1 + seed % 3) + v * (2 + seed % 5)) * 6.2832 + seed);
            const auto level = uint8_t(127.5 + 120 * wave);
            picture.pixels.push_back({level, uint8_t(255 - level), uint8_t(level / 2)});
        }
    return picture;
}

// Its leftmost tenth of one grey, its rightmost tenth of another, a mid grey between: where
// each edge of a photo ends up on the screen.
inline TestPicture EdgeTones(int width, int height, uint8_t left, uint8_t right) {
    TestPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t level = x < width / 10 ? left : x >= width - width / 10 ? right : 128;
            picture.pixels.push_back({level, level, level});
        }
    return picture;
}

// Upright stripes `stripe` pixels wide, dark and light in turn from the left: the picture's
// sharpness and shape at a glance.
inline TestPicture Stripes(int width, int height, int stripe, uint8_t dark = 40,
                           uint8_t light = 210) {
    TestPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t level = x / stripe % 2 ? light : dark;
            picture.pixels.push_back({level, level, level});
        }
    return picture;
}

// Random colours: a picture that compresses badly, so that its file takes long to decode.
inline TestPicture Noise(int width, int height) {
    TestPicture picture{width, height, {}};
    uint32_t seed = 1;
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        picture.pixels.push_back({uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)});
    }
    return picture;
}

// `picture` as stored in a file tagged with EXIF `orientation`, so that a viewer that honours
// the tag shows `picture`.
inline TestPicture StoredFor(const TestPicture& picture, int orientation) {
    const int w = picture.width, h = picture.height;
    const bool swapped = orientation >= 5;
    TestPicture stored{swapped ? h : w, swapped ? w : h, {}};
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x) {
            switch (orientation) {
            case 3:
                stored.pixels.push_back(picture.At(w - 1 - x, h - 1 - y));
                break;
            case 6:
                stored.pixels.push_back(picture.At(w - 1 - y, x));
                break;
            case 8:
                stored.pixels.push_back(picture.At(y, h - 1 - x));
                break;
            default:
                stored.pixels.push_back(picture.At(x, y));
                break;
            }
        }
    return stored;
}

// `picture` as the decoder gives it (DecodedImage: blue, green, red), for tests of what comes
// after the decode.
inline DecodedImage DecodedOf(const TestPicture& picture) {
    DecodedImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels.reset(new uint8_t[picture.pixels.size() * 3]);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        image.pixels[3 * i] = picture.pixels[i].b;
        image.pixels[3 * i + 1] = picture.pixels[i].g;
        image.pixels[3 * i + 2] = picture.pixels[i].r;
    }
    return image;
}

// --- Through libvips ---

using VipsSaver = std::function<int(VipsImage* image, const char* path)>;

inline const VipsSaver VipsPng = [](VipsImage* i, const char* p) {
    return vips_pngsave(i, p, nullptr);
};
inline const VipsSaver VipsJpeg = [](VipsImage* i, const char* p) {
    return vips_jpegsave(i, p, "Q", 95, nullptr);
};
inline const VipsSaver VipsProgressiveJpeg = [](VipsImage* i, const char* p) {
    return vips_jpegsave(i, p, "Q", 95, "interlace", TRUE, nullptr);
};
inline const VipsSaver VipsCmykJpeg = [](VipsImage* i, const char* p) {
    VipsImage* cmyk = nullptr;
    if (vips_colourspace(i, &cmyk, VIPS_INTERPRETATION_CMYK, nullptr) != 0) return -1;
    const int status = vips_jpegsave(cmyk, p, "Q", 95, nullptr);
    g_object_unref(cmyk);
    return status;
};
inline const VipsSaver VipsGif = [](VipsImage* i, const char* p) {
    return vips_gifsave(i, p, nullptr);
};
inline const VipsSaver VipsTiff = [](VipsImage* i, const char* p) {
    return vips_tiffsave(i, p, nullptr);
};
inline const VipsSaver VipsWebpLossless = [](VipsImage* i, const char* p) {
    return vips_webpsave(i, p, "lossless", TRUE, nullptr);
};
inline const VipsSaver VipsWebp = [](VipsImage* i, const char* p) {
    return vips_webpsave(i, p, "Q", 95, nullptr);
};
inline const VipsSaver VipsHeic = [](VipsImage* i, const char* p) {
    return vips_heifsave(i, p, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, "Q", 95, nullptr);
};
inline const VipsSaver VipsAvif = [](VipsImage* i, const char* p) {
    return vips_heifsave(i, p, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1, "Q", 95, nullptr);
};

// Saves `picture` (tagged with EXIF `orientation` when it is not 1); false on failure.
inline bool SaveVips(const TestPicture& picture, const std::string& path, const VipsSaver& save,
                     int orientation = 1) {
    std::string reason;
    if (!ImageDecodeStart(reason)) return false;
    VipsImage* image =
        vips_image_new_from_memory_copy(picture.pixels.data(), picture.pixels.size() * 3,
                                        picture.width, picture.height, 3, VIPS_FORMAT_UCHAR);
    if (!image) return false;
    if (orientation != 1) vips_image_set_int(image, VIPS_META_ORIENTATION, orientation);
    const bool ok = save(image, path.c_str()) == 0;
    g_object_unref(image);
    return ok;
}

// --- Byte by byte ---

inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The distinct colours of a picture, as a palette, and each pixel's index into it.
inline std::vector<Rgb> PaletteOf(const TestPicture& picture, std::vector<uint8_t>& indexes) {
    std::vector<Rgb> palette;
    for (const Rgb& c : picture.pixels) {
        size_t i = 0;
        while (i < palette.size() && !(palette[i] == c))
            ++i;
        if (i == palette.size()) palette.push_back(c);
        indexes.push_back(uint8_t(i));
    }
    return palette;
}

enum class BmpLayout { BottomUp24, TopDown24, Rle8, Rle4 };

// A BMP with the usual 40-byte header. RLE rows are runs of at most 255 pixels of one index.
inline std::vector<uint8_t> BmpBytes(const TestPicture& picture, BmpLayout layout) {
    std::vector<uint8_t> indexes;
    const std::vector<Rgb> palette = PaletteOf(picture, indexes);
    const int w = picture.width, h = picture.height;
    const bool rle = layout == BmpLayout::Rle8 || layout == BmpLayout::Rle4;
    std::vector<uint8_t> data;
    for (int row = 0; row < h; ++row) {
        const int y = layout == BmpLayout::TopDown24 ? row : h - 1 - row;
        if (!rle) {
            for (int x = 0; x < w; ++x) {
                const Rgb& c = picture.At(x, y);
                data.insert(data.end(), {c.b, c.g, c.r});
            }
            while (data.size() % 4)
                data.push_back(0);
            continue;
        }
        for (int x = 0; x < w;) {
            const uint8_t index = indexes[size_t(y) * size_t(w) + size_t(x)];
            int run = 1;
            while (x + run < w && run < 255 &&
                   indexes[size_t(y) * size_t(w) + size_t(x + run)] == index)
                ++run;
            data.push_back(uint8_t(run));
            data.push_back(layout == BmpLayout::Rle4 ? uint8_t(index << 4 | index) : index);
            x += run;
        }
        data.insert(data.end(), {0, 0}); // end of line
    }
    if (rle) data.insert(data.end(), {0, 1}); // end of picture
    const int bits = layout == BmpLayout::Rle8 ? 8 : layout == BmpLayout::Rle4 ? 4 : 24;
    const uint32_t colours = rle ? uint32_t(palette.size()) : 0;
    const uint32_t offset = 14 + 40 + 4 * colours;
    std::vector<uint8_t> out{'B', 'M'};
    PutLe(out, offset + uint32_t(data.size()), 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, 40, 4);
    PutLe(out, uint32_t(w), 4);
    PutLe(out, uint32_t(layout == BmpLayout::TopDown24 ? -h : h), 4);
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(bits), 2);
    PutLe(out, layout == BmpLayout::Rle8 ? 1 : layout == BmpLayout::Rle4 ? 2 : 0, 4);
    PutLe(out, uint32_t(data.size()), 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, colours, 4);
    PutLe(out, 0, 4);
    if (rle)
        for (const Rgb& c : palette)
            out.insert(out.end(), {c.b, c.g, c.r, 0});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An uncompressed 24-bit TGA, rows bottom-up (the format's default) or top-down.
inline std::vector<uint8_t> TgaBytes(const TestPicture& picture, bool topDown) {
    std::vector<uint8_t> out{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLe(out, uint32_t(picture.width), 2);
    PutLe(out, uint32_t(picture.height), 2);
    out.push_back(24);
    out.push_back(topDown ? 0x20 : 0x00);
    for (int row = 0; row < picture.height; ++row) {
        const int y = topDown ? row : picture.height - 1 - row;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& c = picture.At(x, y);
            out.insert(out.end(), {c.b, c.g, c.r});
        }
    }
    return out;
}

// CRC-32 of PNG chunks.
inline uint32_t PngCrc(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A PNG whose header declares width x height (8-bit RGB) and whose image data is a few bytes
// that cannot decode to that: only a reader that trusts the header would start allocating.
inline std::vector<uint8_t> HostilePngBytes(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(body.size() >> shift));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc = PngCrc(out.data() + start, out.size() - start);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(crc >> shift));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}
