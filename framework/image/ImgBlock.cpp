// ImgBlock: reading the picture-block form.
#include "framework/image/ImgBlock.h"

#include "framework/runtime/Errors.h"

#include <cstring>

namespace {

// Decodes a constant picture block in one forward pass: each header read moves the shared cursor
// on by four bytes, so the reads must keep the header's order, and the palette and pixels are then
// copied from where the cursor stands.
int32_t ReadInt(const uint8_t*& at) {
    const uint32_t value =
        at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
    at += 4;
    return static_cast<int32_t>(value);
}

} // namespace

void ImgFromBlock(const void* block, Qimage& image) {
    GuardedRun([&] {
        const auto* at = static_cast<const uint8_t*>(block);
        const int32_t width = ReadInt(at);
        const int32_t height = ReadInt(at);
        const int32_t bytesPerPixel = ReadInt(at);
        const int32_t packing = ReadInt(at);
        // Refused before ImgAlloc, so an unsupported block leaves the picture as it was.
        if (packing != 0) GuardFail(AreaGeneral, GenNotSupported);
        ImgAlloc(image, width, height, bytesPerPixel * 8);
        ImgSetGeometry(image, width, height, bytesPerPixel * 8);
        if (bytesPerPixel == 1) {
            std::memcpy(image.palette.bytes, at, sizeof image.palette.bytes);
            at += sizeof image.palette.bytes;
        }
        std::memcpy(image.data, at, static_cast<size_t>(width) * height * bytesPerPixel);
    });
}
