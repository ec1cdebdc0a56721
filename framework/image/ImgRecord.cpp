// The picture record, its tracked buffer, and the binding of transforming operations.
#include "framework/image/ImgBasic.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <cstring>
#include <limits>

namespace {

int32_t BytesPerPixel(int32_t bitsPerPixel) {
    return (bitsPerPixel + 7) / 8;
}

// The byte count of a width x height x bytesPerPixel buffer, or 0 when the geometry lies outside
// the declared extents or the count would not fit the tracked memory's signed 32-bit sizes.
int32_t BufferBytes(int32_t width, int32_t height, int32_t bytesPerPixel) {
    if (width < 1 || width > ImgMaxExtent || height < 1 || height > ImgMaxExtent) return 0;
    const int64_t bytes = int64_t{width} * height * bytesPerPixel;
    if (bytes <= 0 || bytes > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(bytes);
}

int32_t WorkingDepth(const QopDesc& desc, int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 8:
        return desc.depthFor8;
    case 15:
        return desc.depthFor15;
    case 16:
        return desc.depthFor16;
    case 24:
        return desc.depthFor24;
    case 32:
        return desc.depthFor32;
    default:
        return desc.depthForOther;
    }
}

} // namespace

void ImgClear(Qimage& image) {
    image.data = nullptr;
    image.size = image.width = image.height = image.bytesPerPixel = image.bitsPerPixel = 0;
    std::memset(image.palette.bytes, 0, sizeof image.palette);
}

void ImgAlloc(Qimage& image, int32_t width, int32_t height, int32_t bitsPerPixel) {
    ImgAlloc(image, width, height, std::string(), 0, bitsPerPixel);
}

void ImgAlloc(Qimage& image, int32_t width, int32_t height, const std::string& name,
              uint32_t number, int32_t bitsPerPixel) {
    GuardedRun([&] {
        if (!MemIsTracked(image.data)) {
            // A record that was never cleared must not hand garbage to the tracked memory.
            image.data = nullptr;
            image.size = image.width = image.height = 0;
            image.bytesPerPixel = image.bitsPerPixel = 0;
        }
        const int32_t bytesPerPixel = BytesPerPixel(bitsPerPixel);
        const int32_t size = BufferBytes(width, height, bytesPerPixel);
        if (size == 0) {
            GuardFail(AreaMemory, MemInvalidRequest);
            return;
        }
        if (MemAllocEx(image.data, size, number, "(ImgAlloc):" + name, MemKindPlain) != 0) return;
        image.size = size;
        image.width = width;
        image.height = height;
        image.bytesPerPixel = bytesPerPixel;
        image.bitsPerPixel = bitsPerPixel;
    });
}

void ImgFree(Qimage& image) {
    if (MemIsTracked(image.data)) MemFree(image.data);
    ImgClear(image);
}

void ImgSetGeometry(Qimage& image, int32_t width, int32_t height, int32_t bitsPerPixel) {
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.bytesPerPixel = BytesPerPixel(bitsPerPixel);
}

void ImgCopyGeometry(const Qimage& source, Qimage& destination) {
    if (&source == &destination) return;
    destination.width = source.width;
    destination.height = source.height;
    destination.bytesPerPixel = source.bytesPerPixel;
    destination.bitsPerPixel = source.bitsPerPixel;
}

void ImgCopyPalette(const Qimage& source, Qimage& destination) {
    GuardedRun([&] {
        if (&source != &destination && source.bitsPerPixel == 8)
            std::memcpy(destination.palette.bytes, source.palette.bytes, sizeof source.palette);
    });
}

void ImgCopyPixels(const Qimage& source, Qimage& destination) {
    GuardedRun([&] {
        if (&source == &destination) return;
        ImgAlloc(destination, source.width, source.height, source.bitsPerPixel);
        std::memcpy(destination.data, source.data,
                    static_cast<size_t>(source.width) * source.height * source.bytesPerPixel);
    });
}

void ImgCopy(const Qimage& source, Qimage& destination) {
    if (&source == &destination) return;
    ImgCopyGeometry(source, destination);
    ImgCopyPixels(source, destination);
    ImgCopyPalette(source, destination);
}

void ImgSwap(Qimage& a, Qimage& b) {
    GuardedRun([&] {
        if (&a == &b) return;
        MemSwap(a.data, b.data);
        std::swap(a.data, b.data);
        std::swap(a.size, b.size);
        std::swap(a.width, b.width);
        std::swap(a.height, b.height);
        std::swap(a.bytesPerPixel, b.bytesPerPixel);
        std::swap(a.bitsPerPixel, b.bitsPerPixel);
        std::swap(a.palette, b.palette);
    });
}

void ImgGreyPalette(Qpalette& palette) {
    for (int32_t i = 0; i < 256; ++i) {
        palette[i][0] = palette[i][1] = palette[i][2] = static_cast<uint8_t>(i);
    }
}

void ImgColourBytes(uint32_t colour, uint8_t& red, uint8_t& green, uint8_t& blue) {
    red = static_cast<uint8_t>(colour & 255);
    green = static_cast<uint8_t>((colour >> 8) & 255);
    blue = static_cast<uint8_t>((colour >> 16) & 255);
}

bool ImgHasPixels(const Qimage& image) {
    return MemIsTracked(image.data);
}

void OpSetDepth(QopDesc& desc, int32_t sourceDepth, int32_t depth) {
    switch (sourceDepth) {
    case 0:
        if (depth == 0) {
            desc.depthFor8 = 8;
            desc.depthFor15 = 15;
            desc.depthFor16 = 16;
            desc.depthFor24 = 24;
            desc.depthFor32 = 32;
            desc.depthForOther = 24;
        } else {
            desc.depthFor8 = desc.depthFor15 = desc.depthFor16 = depth;
            desc.depthFor24 = desc.depthFor32 = desc.depthForOther = depth;
        }
        break;
    case 8:
        desc.depthFor8 = depth;
        break;
    case 15:
        desc.depthFor15 = depth;
        break;
    case 16:
        desc.depthFor16 = depth;
        break;
    case 24:
        desc.depthFor24 = depth;
        break;
    case 32:
        desc.depthFor32 = depth;
        break;
    default:
        desc.depthForOther = depth;
        break;
    }
}

void OpSetup(QopDesc& desc, uint32_t kind) {
    GuardedRun([&] {
        std::memset(&desc, 0, sizeof desc);
        OpSetDepth(desc, 0, 24);
        OpSetDepth(desc, 32, 32);
        desc.inPlace = true;
        desc.paletteOnly = false;
        desc.kind = kind;
        switch (kind) {
        case OpKindMirror:
        case OpKindFlip:
            OpSetDepth(desc, 0, 0);
            break;
        case OpKindPasteKey:
            OpSetDepth(desc, 0, 0);
            desc.inPlace = false;
            desc.convertDest = true;
            break;
        case OpKindPasteOpaque:
            OpSetDepth(desc, 0, 0);
            desc.inPlace = false;
            desc.widenDepth = true;
            break;
        case OpKindResize:
            OpSetDepth(desc, 0, 0);
            desc.inPlace = false;
            break;
        case OpKindSmoothResize:
            desc.inPlace = false;
            break;
        default:
            break;
        }
    });
}

void OpPrepare(QopDesc& desc, QopBind& bind, Qimage* source, Qimage* destination, int32_t width,
               int32_t height) {
    GuardedRun([&] {
        std::memset(static_cast<void*>(&bind), 0, sizeof bind); // temp becomes an empty record
        if (!desc.inPlace && destination == nullptr) GuardFail(AreaImage, ImgCannotInitialize);
        if (source == nullptr) return;
        if (destination == nullptr) destination = source;

        int32_t depth = WorkingDepth(desc, source->bitsPerPixel);
        if (desc.widenDepth && depth != destination->bitsPerPixel) {
            if (destination->bitsPerPixel < depth)
                ImgConvert(*destination, *destination, depth, ImgModePlain);
            else
                depth = destination->bitsPerPixel;
        } else if (desc.convertDest && depth != destination->bitsPerPixel) {
            ImgConvert(*destination, *destination, depth, ImgModePlain);
        }

        if (depth != source->bitsPerPixel) {
            ImgConvert(*source, bind.temp, depth, ImgModePlain);
            bind.src = &bind.temp;
            bind.tempOwned = true;
            bind.dst = destination;
        } else if (desc.inPlace || source != destination) {
            bind.src = source;
            bind.dst = destination;
        } else {
            ImgAlloc(bind.temp, width, height, depth);
            bind.tempOwned = true;
            bind.swapAtEnd = true;
            bind.src = source;
            bind.dst = &bind.temp;
        }

        Qimage& src = *bind.src;
        Qimage& dst = *bind.dst;
        if (&src != &dst) {
            ImgAlloc(dst, width, height, depth);
            ImgSetGeometry(dst, width, height, depth);
        }

        bind.srcRowBytes = src.width * src.bytesPerPixel;
        bind.srcBytes = bind.srcRowBytes * src.height;
        bind.dstRowBytes = width * dst.bytesPerPixel;
        bind.dstBytes = height * bind.dstRowBytes;
        bind.srcPixels = src.width * src.height;
        bind.dstPixels = width * height;
        bind.targetWidth = width;
        bind.targetHeight = height;
        if (desc.paletteOnly && src.bitsPerPixel == 8) {
            bind.srcCount = bind.dstCount = 256;
            bind.unitBytes = 3;
            bind.srcData = src.palette.bytes;
            bind.dstData = dst.palette.bytes;
            bind.srcDataBytes = bind.dstDataBytes = sizeof(Qpalette);
            bind.copyPixelsAtEnd = true;
        } else {
            bind.srcCount = bind.srcPixels;
            bind.dstCount = bind.dstPixels;
            bind.unitBytes = src.bytesPerPixel;
            bind.srcData = src.data;
            bind.dstData = dst.data;
            bind.srcDataBytes = bind.srcBytes;
            bind.dstDataBytes = bind.dstBytes;
            bind.copyPixelsAtEnd = false;
        }
        bind.copyPaletteAtEnd = src.bitsPerPixel == 8;
    });
}

void OpPrepare(QopDesc& desc, QopBind& bind, Qimage* source, Qimage* destination) {
    // A missing source leaves the binding empty in the sized form too.
    const int32_t width = source != nullptr ? source->width : 0;
    const int32_t height = source != nullptr ? source->height : 0;
    OpPrepare(desc, bind, source, destination, width, height);
}

void OpFinish(QopBind& bind) {
    GuardedRun([&] {
        if (bind.copyPixelsAtEnd)
            ImgCopyPixels(*bind.src, *bind.dst);
        else if (bind.copyPaletteAtEnd)
            ImgCopyPalette(*bind.src, *bind.dst);
        if (bind.swapAtEnd) ImgSwap(*bind.src, bind.temp);
        if (bind.tempOwned) ImgFree(bind.temp);
        if (bind.dst != nullptr) {
            bind.dst->width = bind.targetWidth;
            bind.dst->height = bind.targetHeight;
        }
    });
}
