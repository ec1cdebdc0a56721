// Picture blocks: header, optional palette, pixels; the preview's own block.
#include "framework/image/ImgBlock.h"

#include "framework/runtime/Errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Writes the four header fields as 32-bit numbers, lowest byte first, so a width of 2 becomes 2,
// 0, 0, 0. The header takes 16 bytes, and callers append any palette and pixels after it.
std::vector<uint8_t> Block(int32_t width, int32_t height, int32_t bytes, int32_t packing) {
    std::vector<uint8_t> block;
    for (int32_t v : {width, height, bytes, packing})
        for (int shift = 0; shift < 32; shift += 8)
            block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    return block;
}

TEST(ImgFromBlock, TrueColourBlock) {
    std::vector<uint8_t> block = Block(2, 3, 3, 0);
    // 2 x 3 pixels of 3 bytes make 18 bytes; the values 100 to 117 are all different, so a shifted
    // or reordered copy fails the comparison.
    for (int i = 0; i < 18; ++i)
        block.push_back(static_cast<uint8_t>(100 + i));
    Qimage picture;
    ImgClear(picture);
    ImgFromBlock(block.data(), picture);
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 3);
    EXPECT_EQ(picture.bitsPerPixel, 24);
    EXPECT_EQ(picture.bytesPerPixel, 3);
    EXPECT_EQ(0, std::memcmp(picture.data, block.data() + 16, 18));
    ImgFree(picture);
}

TEST(ImgFromBlock, PaletteBlockCarriesItsPalette) {
    std::vector<uint8_t> block = Block(3, 1, 1, 0);
    // 256 entries of 3 bytes; the cast wraps the values, so entry byte 37 holds 259 - 256 = 3. The
    // pixels then start at offset 16 + 768 = 784.
    for (int i = 0; i < 768; ++i)
        block.push_back(static_cast<uint8_t>(i * 7));
    block.insert(block.end(), {9, 250, 0});
    Qimage picture;
    ImgClear(picture);
    ImgFromBlock(block.data(), picture);
    EXPECT_EQ(picture.bitsPerPixel, 8);
    EXPECT_EQ(0, std::memcmp(picture.palette.bytes, block.data() + 16, 768));
    EXPECT_EQ(picture.data[0], 9);
    EXPECT_EQ(picture.data[1], 250);
    EXPECT_EQ(picture.data[2], 0);
    ImgFree(picture);
}

TEST(ImgFromBlock, PackedOrImpossibleBlocksFailAndLeaveNoPixels) {
    // Both blocks end after the header, so they must be refused from its fields alone, before any
    // pixel is read: the first for packing 1, the second for width 0.
    for (const std::vector<uint8_t>& block : {Block(2, 2, 3, 1), Block(0, 5, 3, 0)}) {
        Qimage picture;
        ImgClear(picture);
        EXPECT_THROW(ImgFromBlock(block.data(), picture), GuardError);
        EXPECT_FALSE(ImgHasPixels(picture));
    }
}

} // namespace
