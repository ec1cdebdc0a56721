/*
 * Checks the picture record itself: allocation, release, copying and exchange of its buffer, the
 * palette helpers, and the descriptor and binding that prepare an operation. Buffers are tracked
 * in a memory table keyed to the record's data variable, so many tests look at MemFind and
 * MemCount as well as at the fields. An operation goes through OpSetup, then OpPrepare, which may
 * place a converted source or the result in the binding's temporary record, and last OpFinish,
 * which hands over or releases that record. Failure tests also confirm that the records involved
 * keep their state.
 */
#include "tests/image/ImageTestKit.h"

#include <cstring>
#include <type_traits>

using ImgRecord = ImageTest;

// A copy would share the buffer that the tracked memory knows by the original record's address.
static_assert(!std::is_copy_constructible_v<Qimage> && !std::is_copy_assignable_v<Qimage>);

TEST_F(ImgRecord, AllocSetsGeometryAndSize) {
    struct Case {
        int32_t width, height, bits, bytesPerPixel, size;
    };
    // Bytes per pixel are rounded up, so 15 bits take two bytes and 10 x 10 pixels take 200. The
    // last case uses the largest width allowed.
    const Case cases[] = {
        {10, 10, 8, 1, 100},  {10, 10, 15, 2, 200}, {10, 10, 16, 2, 200},
        {10, 10, 24, 3, 300}, {10, 10, 32, 4, 400}, {30000, 1, 32, 4, 120000},
    };
    for (const Case& c : cases) {
        TestPicture p(c.width, c.height, c.bits);
        EXPECT_EQ(p.img.bytesPerPixel, c.bytesPerPixel) << c.bits;
        EXPECT_EQ(p.img.size, c.size) << c.bits;
        EXPECT_EQ(p.img.width, c.width);
        EXPECT_EQ(p.img.height, c.height);
        EXPECT_EQ(p.img.bitsPerPixel, c.bits);
        EXPECT_TRUE(ImgHasPixels(p.img));
        // Must be fatal on failure, since the next line reads through the returned entry.
        ASSERT_NE(MemFind(p.img.data), nullptr);
        EXPECT_EQ(MemFind(p.img.data)->label, "C:(ImgAlloc)::0");
    }
    TestPicture named;
    // The caption and its number come before the depth here: 7 ends up in the block's label and 8
    // is bits per pixel. Without them the label has an empty caption and the number 0.
    ImgAlloc(named.img, 2, 2, "caption", 7, 8);
    EXPECT_EQ(MemFind(named.img.data)->label, "C:(ImgAlloc):caption:7");
}

TEST_F(ImgRecord, AllocOnAnAllocatedRecordKeepsLeadingBytes) {
    TestPicture p(4, 4, 8);
    for (int32_t i = 0; i < 16; ++i)
        p.img.data[i] = static_cast<uint8_t>(i + 1);
    // Bytes are kept, not pixels. Byte 4 was pixel (0, 1) of the 4-wide 8-bit picture and is now
    // part of pixel (1, 0) in the 24-bit layout, so callers must not expect the old picture to
    // survive a change of geometry.
    ImgAlloc(p.img, 8, 8, 24);
    EXPECT_EQ(p.img.size, 192);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(p.img.data[i], i + 1);
    ImgAlloc(p.img, 2, 2, 8);
    EXPECT_EQ(p.img.size, 4);
    EXPECT_EQ(p.img.data[3], 4);
}

TEST_F(ImgRecord, AllocOfAnUnclearedRecordStartsAfresh) {
    Qimage img;
    // The data pointer becomes garbage that is not null, so a null test alone cannot tell that
    // this record owns no block.
    std::memset(static_cast<void*>(&img), 0xA5,
                sizeof img); // garbage, as a record that was never cleared
    ImgAlloc(img, 3, 3, 8);
    EXPECT_EQ(img.size, 9);
    ImgFree(img);
}

// Sizes outside 1..30000, or whose byte count would pass 2^31, are refused and change nothing.
TEST_F(ImgRecord, AllocRefusesInvalidGeometry) {
    struct Case {
        int32_t width, height, bits;
    };
    // The limits are probed from both sides: 30001 is one past the largest extent, and 30000 x
    // 30000 has valid extents but needs 2,700,000,000 bytes at 24 bits. 65536 x 65536 is 2^32,
    // which a 32-bit product would wrap to 0. A depth of zero or less is refused too.
    const Case cases[] = {
        {0, 10, 8},    {10, 0, 8},    {-5, 10, 8},        {10, -1, 24},
        {30001, 1, 8}, {1, 30001, 8}, {30000, 30000, 24}, {30000, 30000, 32},
        {10, 10, 0},   {10, 10, -8},  {65536, 65536, 8},
    };
    for (const Case& c : cases) {
        TestPicture p(5, 5, 8);
        uint8_t* const before = p.img.data;
        ExpectEMon([&] { ImgAlloc(p.img, c.width, c.height, c.bits); }, "Invalid memory request.");
        EXPECT_EQ(GuardLastArea(), AreaMemory);
        EXPECT_EQ(GuardLastCode(), MemInvalidRequest);
        EXPECT_EQ(p.img.data, before);
        EXPECT_EQ(p.img.width, 5);
        EXPECT_EQ(p.img.height, 5);
        EXPECT_EQ(p.img.bitsPerPixel, 8);
        EXPECT_EQ(p.img.size, 25);
    }
}

TEST_F(ImgRecord, FreeReleasesAndClears) {
    TestPicture p;
    // Counts are compared with this starting value because other blocks may already be in the
    // table.
    const int32_t before = MemCount();
    ImgAlloc(p.img, 4, 4, 32);
    EXPECT_EQ(MemCount(), before + 1);
    ImgFree(p.img);
    EXPECT_EQ(MemCount(), before);
    EXPECT_EQ(p.img.data, nullptr);
    EXPECT_EQ(p.img.width, 0);
    EXPECT_FALSE(ImgHasPixels(p.img));
    ImgFree(p.img); // a cleared record is only cleared again
    EXPECT_EQ(MemCount(), before);
}

TEST_F(ImgRecord, SetGeometryLeavesBufferAndSize) {
    TestPicture p(4, 4, 24);
    uint8_t* const data = p.img.data;
    // Only the description changes, so the caller must choose a geometry that the buffer can hold.
    // Here it fits exactly: 4 x 4 x 3 and 6 x 2 x 4 are both 48 bytes.
    ImgSetGeometry(p.img, 6, 2, 32);
    EXPECT_EQ(p.img.data, data);
    EXPECT_EQ(p.img.size, 48);
    EXPECT_EQ(p.img.bytesPerPixel, 4);
}

TEST_F(ImgRecord, CopyDuplicatesPixelsAndPaletteOfEightBitPictures) {
    TestPicture src(3, 2, 8), dst;
    src.Fill([](int32_t x, int32_t y) { return static_cast<uint32_t>(x + 10 * y); });
    ImgGreyPalette(src.img.palette);
    ImgCopy(src.img, dst.img);
    EXPECT_NE(dst.img.data, src.img.data);
    EXPECT_EQ(dst.Bytes(), src.Bytes());
    EXPECT_EQ(0, std::memcmp(&dst.img.palette, &src.img.palette, sizeof(Qpalette)));
    EXPECT_EQ(dst.img.width, 3);
    EXPECT_EQ(dst.img.bitsPerPixel, 8);
}

TEST_F(ImgRecord, CopyOfDirectColourKeepsTheDestinationPalette) {
    TestPicture src(2, 2, 24), dst(1, 1, 8);
    // The two palettes are made different so that a wrong copy shows: entry 200 would turn from
    // 200 into 7.
    std::memset(src.img.palette.bytes, 7, sizeof(Qpalette));
    ImgGreyPalette(dst.img.palette);
    ImgCopyPalette(src.img, dst.img);
    EXPECT_EQ(dst.img.palette[200][0], 200);
    ImgCopy(src.img, dst.img);
    EXPECT_EQ(dst.img.bitsPerPixel, 24);
    EXPECT_EQ(dst.img.palette[200][2], 200);
}

TEST_F(ImgRecord, CopyOntoItselfChangesNothing) {
    TestPicture p(3, 3, 16);
    p.Fill([](int32_t x, int32_t y) { return PatternPixel(x, y, 2); });
    const std::vector<uint8_t> before = p.Bytes();
    uint8_t* const data = p.img.data;
    // The unchanged pointer matters as much as the bytes, since reallocating the destination here
    // would also replace the source.
    ImgCopy(p.img, p.img);
    ImgCopyPixels(p.img, p.img);
    EXPECT_EQ(p.img.data, data);
    EXPECT_EQ(p.Bytes(), before);
}

TEST_F(ImgRecord, SwapExchangesRecordsAndOwnership) {
    TestPicture a(2, 2, 8), b(3, 1, 24);
    uint8_t* const da = a.img.data;
    uint8_t* const db = b.img.data;
    ImgGreyPalette(a.img.palette);
    // The blocks stay where they are in memory; the records trade pointers, geometry and palettes.
    ImgSwap(a.img, b.img);
    EXPECT_EQ(a.img.data, db);
    EXPECT_EQ(b.img.data, da);
    EXPECT_EQ(a.img.width, 3);
    EXPECT_EQ(b.img.bitsPerPixel, 8);
    EXPECT_EQ(b.img.palette[9][1], 9);
    // The table now names each record's variable for the block it holds.
    EXPECT_EQ(MemFind(db)->owner, reinterpret_cast<void**>(&a.img.data));
    EXPECT_EQ(MemFind(da)->owner, reinterpret_cast<void**>(&b.img.data));
}

TEST_F(ImgRecord, SwapWithAnUntrackedRecordFailsAndExchangesNothing) {
    TestPicture a(2, 2, 8), b;
    // An empty record has no entry in the table to exchange. The fault has to come before the
    // first field moves, or one record would be left describing the other's buffer.
    ExpectEMon([&] { ImgSwap(a.img, b.img); }, "Memory manager fault.");
    EXPECT_EQ(b.img.data, nullptr);
    EXPECT_EQ(a.img.width, 2);
    EXPECT_TRUE(ImgHasPixels(a.img));
}

TEST_F(ImgRecord, GreyPaletteAndColourBytes) {
    Qpalette pal;
    std::memset(&pal, 1, sizeof pal);
    ImgGreyPalette(pal);
    for (int32_t i : {0, 1, 128, 255}) {
        EXPECT_EQ(pal[i][0], i);
        EXPECT_EQ(pal[i][1], i);
        EXPECT_EQ(pal[i][2], i);
    }
    uint8_t r = 0, g = 0, b = 0;
    ImgColourBytes(3 * 65536 + 2 * 256 + 1, r, g, b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
    // The top byte is ignored, and red is taken from the lowest byte, not the highest.
    ImgColourBytes(0xFF8040C0u, r, g, b);
    EXPECT_EQ(r, 0xC0);
    EXPECT_EQ(g, 0x40);
    EXPECT_EQ(b, 0x80);
}

TEST_F(ImgRecord, SetupGivesEachKindItsSettings) {
    struct Case {
        uint32_t kind;
        int32_t depthFor8, depthFor15, depthFor16, depthFor24, depthFor32;
        bool inPlace, convertDest, widenDepth;
    };
    // Each row gives the kind, the working depth for sources of 8, 15, 16, 24 and 32 bits, then
    // the three flags. Kind 40 lifts everything below 24 bits to 24 but leaves 32 alone; 99 gets
    // the same depths yet may work in place.
    const Case cases[] = {
        {12, 8, 15, 16, 24, 32, true, false, false},  {13, 8, 15, 16, 24, 32, true, false, false},
        {38, 8, 15, 16, 24, 32, false, true, false},  {43, 8, 15, 16, 24, 32, false, false, true},
        {39, 8, 15, 16, 24, 32, false, false, false}, {40, 24, 24, 24, 24, 32, false, false, false},
        {99, 24, 24, 24, 24, 32, true, false, false},
    };
    for (const Case& c : cases) {
        QopDesc d;
        // Filling the descriptor first exposes a depth that OpSetup leaves unset, which would read
        // 0x5A5A5A5A.
        std::memset(&d, 0x5A, sizeof d);
        OpSetup(d, c.kind);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.depthFor8, c.depthFor8) << c.kind;
        EXPECT_EQ(d.depthFor15, c.depthFor15) << c.kind;
        EXPECT_EQ(d.depthFor16, c.depthFor16) << c.kind;
        EXPECT_EQ(d.depthFor24, c.depthFor24) << c.kind;
        EXPECT_EQ(d.depthFor32, c.depthFor32) << c.kind;
        EXPECT_EQ(d.depthForOther, 24) << c.kind;
        EXPECT_EQ(d.inPlace, c.inPlace) << c.kind;
        EXPECT_EQ(d.convertDest, c.convertDest) << c.kind;
        EXPECT_EQ(d.widenDepth, c.widenDepth) << c.kind;
        EXPECT_FALSE(d.paletteOnly);
    }
}

TEST_F(ImgRecord, SetDepthForOneSourceDepthOrAll) {
    QopDesc d;
    OpSetup(d, 12);
    OpSetDepth(d, 16, 32);
    EXPECT_EQ(d.depthFor16, 32);
    EXPECT_EQ(d.depthFor15, 15);
    // A source depth without a field of its own, such as 12, sets depthForOther; 0 sets all six
    // fields at once.
    OpSetDepth(d, 12, 8);
    EXPECT_EQ(d.depthForOther, 8);
    EXPECT_EQ(d.depthFor24, 24);
    OpSetDepth(d, 0, 15);
    EXPECT_EQ(d.depthFor8, 15);
    EXPECT_EQ(d.depthFor32, 15);
    EXPECT_EQ(d.depthForOther, 15);
}

TEST_F(ImgRecord, PrepareInPlaceForAKindThatCannotBuildsInTemp) {
    TestPicture p(4, 3, 8);
    p.Fill([](int32_t x, int32_t y) { return static_cast<uint32_t>(x + 4 * y); });
    ImgGreyPalette(p.img.palette);
    const int32_t before = MemCount();
    QopDesc desc;
    QopBind bind;
    OpSetup(desc, OpKindResize);
    // Source and destination are one record, and a resize cannot overwrite pixels it still has to
    // read. The result therefore goes to the temporary, and the exchange waits until OpFinish.
    OpPrepare(desc, bind, &p.img, &p.img, 2, 5);
    EXPECT_EQ(bind.src, &p.img);
    EXPECT_EQ(bind.dst, &bind.temp);
    EXPECT_TRUE(bind.swapAtEnd);
    EXPECT_TRUE(bind.tempOwned);
    EXPECT_TRUE(bind.copyPaletteAtEnd);
    EXPECT_EQ(MemCount(), before + 1);
    EXPECT_EQ(bind.srcRowBytes, 4);
    EXPECT_EQ(bind.srcBytes, 12);
    EXPECT_EQ(bind.dstRowBytes, 2);
    EXPECT_EQ(bind.dstBytes, 10);
    EXPECT_EQ(bind.dstPixels, 10);
    EXPECT_EQ(bind.unitBytes, 1);
    EXPECT_EQ(bind.srcData, p.img.data);
    EXPECT_EQ(bind.dstData, bind.temp.data);
    std::memset(bind.dstData, 77, 10);
    // Remembered before OpFinish to show that the temporary's buffer itself moves into the picture
    // instead of being copied. The count returning to its start shows that the old buffer was
    // released.
    uint8_t* const result = bind.temp.data;
    OpFinish(bind);
    EXPECT_EQ(MemCount(), before);
    EXPECT_EQ(p.img.data, result);
    EXPECT_EQ(p.img.width, 2);
    EXPECT_EQ(p.img.height, 5);
    EXPECT_EQ(p.img.data[9], 77);
    EXPECT_EQ(p.img.palette[3][0], 3); // kept through the exchange
}

TEST_F(ImgRecord, PrepareConvertsASourceOfAnotherWorkingDepthIntoTemp) {
    TestPicture src(2, 2, 8), dst;
    src.Fill([](int32_t x, int32_t y) { return static_cast<uint32_t>(x + 2 * y); });
    ImgGreyPalette(src.img.palette);
    QopDesc desc;
    QopBind bind;
    OpSetup(desc, OpKindSmoothResize);
    OpPrepare(desc, bind, &src.img, &dst.img, 3, 3);
    EXPECT_EQ(bind.src, &bind.temp);
    EXPECT_EQ(bind.temp.bitsPerPixel, 24);
    // The fourth pixel starts at byte 3 * 3 = 9, and the added 1 selects its second channel.
    EXPECT_EQ(bind.temp.data[3 * 3 + 1], 3); // pixel (1, 1) is palette entry 3
    EXPECT_EQ(bind.dst, &dst.img);
    EXPECT_EQ(dst.img.bitsPerPixel, 24);
    EXPECT_EQ(bind.dstRowBytes, 9);
    EXPECT_EQ(bind.unitBytes, 3);
    // At 24 bits the pixels carry their own colours, so there is no palette to hand over.
    EXPECT_FALSE(bind.copyPaletteAtEnd);
    OpFinish(bind);
    EXPECT_EQ(bind.temp.data, nullptr);
}

TEST_F(ImgRecord, PrepareWithoutDestinationForAKindThatCannotWorkInPlace) {
    TestPicture p(2, 2, 8);
    // These are the kinds whose inPlace flag is false in the settings table above. A null
    // destination is refused for them, whereas passing the source again as destination is accepted
    // and goes through the temporary.
    for (uint32_t kind : {38u, 39u, 40u, 43u}) {
        QopDesc desc;
        QopBind bind;
        OpSetup(desc, kind);
        ExpectEMon([&] { OpPrepare(desc, bind, &p.img, nullptr, 2, 2); },
                   "Cannot initialize image function.");
        EXPECT_EQ(GuardLastArea(), AreaImage);
        EXPECT_EQ(GuardLastCode(), ImgCannotInitialize);
    }
}

TEST_F(ImgRecord, PrepareWithoutSourceLeavesTheBindingEmpty) {
    TestPicture p(2, 2, 8);
    QopDesc desc;
    QopBind bind;
    OpSetup(desc, OpKindFlip);
    // A null source is not an error. The binding stays empty even though a destination was given,
    // so code that uses a binding has to check for a null src.
    OpPrepare(desc, bind, nullptr, &p.img);
    EXPECT_EQ(bind.src, nullptr);
    EXPECT_EQ(bind.dst, nullptr);
    EXPECT_EQ(bind.dstBytes, 0);
}
