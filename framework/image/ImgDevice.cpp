// ImgDevice: the bitmap description around a picture, the palette path and the transfer.
#include "framework/image/ImgDevice.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <cstring>

namespace {

// The logical palette block: version, count, then red, green, blue, flags per entry.
#pragma pack(push, 1)
struct QlogPalette {
    uint16_t version;
    uint16_t count;
    uint8_t entries[256][4];
};
#pragma pack(pop)
static_assert(sizeof(QlogPalette) == 1028);

constexpr uint8_t PcNoCollapse = 4;

// Shared by all device contexts: DcSetPalette replaces it and ImgDrawRect selects it for 8-bit
// pictures. It holds the last palette set, whichever picture that came from, so set a picture's
// own palette before drawing it.
XdcPalette currentPalette = nullptr; // the palette made by the latest DcSetPalette

// Fills the header and colour table for `shown`; returns the colour use.
XdcColourUse Describe(QbitmapInfo& info, const Qimage& shown, bool paletted) {
    std::memset(&info, 0, sizeof info);
    info.size = 40;
    info.width = shown.width;
    info.height = -shown.height; // rows from the top
    info.planes = 1;
    // Taken from the bytes, not the bit depth, so 15-bit pictures are announced as 16. Without
    // masks that means five bits per channel, which is right for them; true 16-bit pictures need
    // the masks set below.
    info.bitCount = static_cast<uint16_t>(shown.bytesPerPixel * 8);
    info.compression = XdcBiRgb;
    info.sizeImage = static_cast<uint32_t>(shown.width * shown.height * shown.bytesPerPixel);
    if (paletted) {
        // For a paletted device the colour table holds 16-bit palette indexes instead of colours.
        // Entry i names index i, so pixel values pass through unchanged to the selected palette.
        for (uint16_t i = 0; i < 256; ++i)
            std::memcpy(info.colours + 2 * i, &i, 2);
        return XdcPaletteColours;
    }
    if (shown.bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            info.colours[4 * i] = shown.palette[i][0];
            info.colours[4 * i + 1] = shown.palette[i][1];
            info.colours[4 * i + 2] = shown.palette[i][2];
        }
    } else if (shown.bitsPerPixel == 16) {
        const uint32_t masks[3] = {0xF800, 0x7E0, 0x1F};
        std::memcpy(info.colours, masks, sizeof masks);
        info.compression = XdcBiBitfields;
    }
    return XdcRgbColours;
}

// The caller's rectangle, cut to the picture in the documented order. Negative left and
// top values stay as they are.
void Correct(QdrawRect& rect, const Qimage& shown) {
    if (rect.left >= shown.width) rect.left = 0;
    if (rect.top >= shown.height) rect.top = 0;
    // Missing sizes are filled in before the clipping, which then cuts them to fit. In a picture
    // 640 wide, left 600 with width 0 first becomes 640 wide, then 640 - 600 = 40.
    if (rect.width <= 0) rect.width = shown.width;
    if (rect.height <= 0) rect.height = shown.height;
    if (rect.left + rect.width > shown.width) rect.width = shown.width - rect.left;
    if (rect.top + rect.height > shown.height) rect.height = shown.height - rect.top;
}

// The second way: a bottom-up copy drawn through an off-screen pixmap.
void DrawViaPixmap(const Qimage& shown, const QdrawRect& rect, QbitmapInfo& info, XdcColourUse use,
                   XdcHandle dc, int32_t left, int32_t top, int32_t width, int32_t height) {
    uint8_t* section = nullptr;
    const int32_t padded = DibRowBytes(shown.width, shown.bitsPerPixel, 4);
    if (MemAlloc(section, padded * shown.height) != 0) return;
    info.height = shown.height;
    DibCopyRows(shown.data, section, shown.width, shown.bitsPerPixel, shown.height);
    // Turns a distance from the top into one from the bottom: in a 480-row picture, a rectangle
    // 100 high at top 10 starts 480 - 100 - 10 = 370 rows up.
    const int32_t bottom = shown.height - rect.height - rect.top;
    if (width == 0 || height == 0)
        XdcDrawViaPixmap(dc, left, top, rect.width, rect.height, rect.left, bottom, rect.width,
                         rect.height, info, section, use);
    else
        XdcDrawViaPixmap(dc, left, top, width, height, rect.left, bottom, rect.width, rect.height,
                         info, section, use);
    info.height = -shown.height;
    MemFree(section);
}

} // namespace

bool DcIsPaletted(XdcHandle dc) {
    return XdcPaletted(dc);
}

void DcSetPalette(const Qpalette& table, XdcHandle dc) {
    if (!DcIsPaletted(dc)) return;
    QlogPalette* block = nullptr;
    if (MemAlloc(block, static_cast<int32_t>(sizeof(QlogPalette))) != 0) return;
    block->version = 0x300;
    block->count = 256;
    uint8_t rgb[256][3];
    for (int i = 0; i < 256; ++i) {
        block->entries[i][0] = table[i][2];
        block->entries[i][1] = table[i][1];
        block->entries[i][2] = table[i][0];
        block->entries[i][3] = PcNoCollapse;
        std::memcpy(rgb[i], block->entries[i], 3);
    }
    // One palette is owned at a time: the former is deleted before its handle is overwritten,
    // otherwise it could no longer be reached.
    XdcDeletePalette(currentPalette);
    currentPalette = XdcCreatePalette(dc, rgb);
    XdcSelectPalette(dc, currentPalette);
    // X has no reserved system colours to release, so the colormap is installed as it is.
    XdcRealizePalette(dc);
    MemFree(block);
}

int32_t DibRowBytes(int32_t width, int32_t bits, int32_t alignment) {
    const int32_t magnitude = width < 0 ? -width : width;
    // Rounds up to a multiple of the alignment, which must be a power of two for the mask to work.
    // Five pixels at 24 bits are 15 bytes: 15 + 3 = 18, masked with -4 gives 16.
    return (magnitude * ((bits + 7) / 8) + alignment - 1) & -alignment;
}

void DibCopyRows(const void* source, void* destination, int32_t width, int32_t bits, int32_t rows) {
    const int32_t rowBytes = width * ((bits + 7) / 8);
    const int32_t padded = DibRowBytes(width, bits, 4);
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination) + static_cast<int64_t>(rows - 1) * padded;
    for (int32_t i = 0; i < rows; ++i, from += rowBytes, to -= padded)
        std::memcpy(to, from, static_cast<size_t>(rowBytes));
}

void ImgDrawRect(Qimage& picture, QdrawRect& rect, XdcHandle dc, int32_t left, int32_t top,
                 int32_t width, int32_t height, int32_t mode) {
    if (!ImgHasPixels(picture)) return;
    GuardedRun([&] {
        QbitmapInfo* info = nullptr;
        if (MemAlloc(info, static_cast<int32_t>(sizeof(QbitmapInfo))) != 0) return;
        const bool paletted = DcIsPaletted(dc);
        Qimage temp;
        ImgClear(temp);
        const Qimage* shown = &picture;
        // The pixels are already palette indexes, so they need no reduction; the picture's own
        // palette is not read on this path.
        if (paletted && picture.bytesPerPixel == 1) {
            XdcSelectPalette(dc, currentPalette);
        } else if (paletted) {
            ImgAlloc(temp, picture.width, picture.height, 8);
            ImgTo8Bit(picture, temp, mode);
            // The reduced pixels index temp's new palette, so it must be selected before drawing.
            // It also becomes the palette for later 8-bit pictures.
            DcSetPalette(temp.palette, dc);
            shown = &temp;
        }
        const XdcColourUse use = Describe(*info, *shown, paletted);
        Correct(rect, *shown);

        const int32_t padded = DibRowBytes(shown->width, shown->bitsPerPixel, 4);
        uint8_t* copy = nullptr;
        const void* bits = shown->data;
        // Rows must fill whole four-byte units. A 640-byte row does and is used in place with the
        // top-down header; 641 bytes pad to 644 and need the copy.
        if (shown->width * shown->bytesPerPixel != padded) {
            MemAlloc(copy, padded * shown->height);
            DibCopyRows(shown->data, copy, shown->width, shown->bitsPerPixel, shown->height);
            info->height = shown->height; // rows from the bottom
            bits = copy;
        }
        const int32_t bottom = shown->height - rect.height - rect.top;
        int32_t drawn;
        if (width == 0 || height == 0)
            drawn = XdcSetBits(dc, left, top, rect.width, rect.height, rect.left, bottom, *info,
                               bits, use);
        else
            drawn = XdcStretchBits(dc, left, top, width, height, rect.left, bottom, rect.width,
                                   rect.height, *info, bits, use);
        if (copy != nullptr) {
            MemFree(copy);
            info->height = -shown->height;
        }
        // No rows drawn is taken as a refusal, and the picture is sent again through a pixmap.
        // temp must live until after this, since shown may point to it.
        if (drawn == 0) DrawViaPixmap(*shown, rect, *info, use, dc, left, top, width, height);
        ImgFree(temp);
        MemFree(info);
    });
}

void ImgDraw(Qimage& picture, XdcHandle dc, int32_t left, int32_t top) {
    // A local rectangle, so the corrections ImgDrawRect makes to it reach no caller. The zero
    // target size asks for a 1:1 transfer.
    QdrawRect whole{0, 0, picture.width, picture.height};
    ImgDrawRect(picture, whole, dc, left, top, 0, 0, ImgModePlain);
}
