/*
 * Exercises TBitmap's pixel store: row strides padded to 4-byte multiples, the defaults of a new
 * bitmap, range checks on ScanLine, default palettes for indexed formats, bottom-up storage,
 * sharing after Assign, and the 2 GiB size limit. Each test builds its own bitmaps, either with
 * SetPixelFormat followed by SetSize or with NewImage, and reads or writes rows through ScanLine.
 * Reading through the const overload leaves a shared store shared, while writing through the
 * non-const one gives that bitmap a private copy. The thread tests check that this copy works when
 * several holders of one store write at once.
 */
#include "bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "tests/support/expect_message.h"

namespace kelvo {
namespace {

// Expected stride for a format and width. For example, pf1bit at width 33 needs 5 bytes and pads
// to 8, and pf15bit at width 5 needs 10 bytes and pads to 12.
struct StrideCase {
    TPixelFormat format;
    int width;
    int stride;
};

TEST(Bitmap, RowStridesArePaddedToWords) {
    const StrideCase cases[] = {
        {pf1bit, 1, 4},   {pf1bit, 33, 8},  {pf4bit, 9, 8},  {pf8bit, 5, 8},   {pf15bit, 5, 12},
        {pf16bit, 5, 12}, {pf24bit, 3, 12}, {pf24bit, 1, 4}, {pf32bit, 3, 12}, {pfDevice, 3, 12},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetSize(c.width, 2);
        EXPECT_EQ(bitmap.Stride(), c.stride) << "format " << c.format << " width " << c.width;
        // Row pointers lie exactly one stride apart, so the rows are contiguous and unpadded
        // beyond the stride.
        EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), c.stride);
    }
}

TEST(Bitmap, NewBitmapIsEmptyWithDefaults) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.TransparentColor(), 0x20000000);
    EXPECT_EQ(bitmap.TransparentMode(), TTransparentMode::tmAuto);
    EXPECT_FALSE(bitmap.Transparent());
    EXPECT_EQ(bitmap.Palette(), nullptr);
}

TEST(Bitmap, ScanLineOutsideThePictureFails) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 3);
    // -1 is below the range, 3 equals the height, and 1000 is far past it.
    for (int y : {-1, 3, 1000}) {
        EXPECT_THROW_MSG_EQ(bitmap.ScanLine(y), EInvalidGraphicOperation,
                            "スキャンライン のインデックスが範囲を越えました");
    }
    TBitmap empty;
    EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap, ScanLineOfAPictureWithoutPixelsFails) {
    // Rows without columns: a height but no pixel store behind it.
    TBitmap columnless;
    columnless.SetPixelFormat(pf24bit);
    columnless.SetSize(0, 3);
    ASSERT_EQ(columnless.Height(), 3);
    // Both the const and the non-const ScanLine overload are checked on the same bitmap.
    const TBitmap& readOnly = columnless;
    for (int y : {0, 2, 3}) {
        EXPECT_THROW_MSG_EQ(readOnly.ScanLine(y), EInvalidGraphicOperation,
                            "スキャンライン のインデックスが範囲を越えました");
        EXPECT_THROW_MSG_EQ(columnless.ScanLine(y), EInvalidGraphicOperation,
                            "スキャンライン のインデックスが範囲を越えました");
    }
    const TBitmap empty;
    EXPECT_THROW_MSG_EQ(empty.ScanLine(0), EInvalidGraphicOperation,
                        "スキャンライン のインデックスが範囲を越えました");
}

TEST(Bitmap, CustomPixelFormatIsRefused) {
    TBitmap bitmap;
    EXPECT_THROW_MSG_EQ(bitmap.SetPixelFormat(pfCustom), EInvalidGraphic,
                        "画像フォーマットが不正です");
}

TEST(Bitmap, IndexedFormatsGetADefaultPalette) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf4bit);
    ASSERT_NE(bitmap.Palette(), nullptr);
    // One entry for each index a pixel can hold: 2^4 for 4 bits and 2^8 for 8 bits.
    EXPECT_EQ(bitmap.Palette()->palPalEntry.size(), 16u);
    bitmap.SetPixelFormat(pf8bit);
    EXPECT_EQ(bitmap.Palette()->palPalEntry.size(), 256u);
}

TEST(Bitmap, BottomUpStorageIsAddressedTopRowFirst) {
    TBitmap bitmap;
    // Each 2-pixel 8-bit row pads to 4 bytes, so 3 rows make 12 bytes. Top row 0 is stored last,
    // at offset 2 × 4 = 8.
    bitmap.NewImage(2, 3, pf8bit, /*bottomUp=*/true);
    bitmap.ScanLine(0)[0] = 7;
    const auto store = bitmap.PixelStore();
    ASSERT_EQ(store.size(), 12u);
    EXPECT_EQ(store[8], 7);  // the top row is the last one stored
}

TEST(Bitmap, AssignSharesUntilEitherSideWrites) {
    TBitmap a;
    a.SetPixelFormat(pf24bit);
    a.SetSize(3, 2);
    a.ScanLine(1)[2] = 42;
    a.SetTransparentColor(0x00112233);

    TBitmap b;
    int changes = 0;
    b.SetOnChange([&](TObject*) { ++changes; });
    // Assign copies the transparent colour, switches the mode to tmFixed and fires OnChange once.
    b.Assign(&a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.TransparentColor(), 0x00112233);
    EXPECT_EQ(b.TransparentMode(), TTransparentMode::tmFixed);
    const TBitmap& constB = b;
    // Equal pointers through the const overloads show that reading made no copy.
    EXPECT_EQ(constB.ScanLine(1), static_cast<const TBitmap&>(a).ScanLine(1));  // shared store

    // The non-const write gives b its own store, so a keeps its 42.
    b.ScanLine(1)[2] = 99;
    EXPECT_EQ(a.ScanLine(1)[2], 42);
    EXPECT_EQ(b.ScanLine(1)[2], 99);

    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Palette(), nullptr);
    EXPECT_EQ(b.PixelFormat(),
              pfDevice);  // as new, so switching to 8 bits installs a palette again
    EXPECT_EQ(changes, 2);
}

TEST(BitmapThreads, SharedStoresUnshareSafelyAcrossThreads) {
    TBitmap source;
    source.SetPixelFormat(pf8bit);
    source.SetSize(64, 64);
    // Four copies share the source's store, and each thread then writes through its own copy, so
    // every copy must leave the shared store without breaking the others. The source reads zero at
    // the end, which shows no write reached it.
    std::vector<TBitmap> copies(4);
    for (auto& copy : copies) copy.Assign(&source);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&copies, t] {
            for (int y = 0; y < 64; ++y)
                copies[t].ScanLine(y)[0] = static_cast<std::uint8_t>(t + 1);
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(copies[t].ScanLine(63)[0], t + 1);
    EXPECT_EQ(source.ScanLine(63)[0], 0);
}

// One bitmap's thread copies the shared store and lets it go; the other's then
// finds itself alone and writes in place. That write must come after the copy
// (ThreadSanitizer sees it when it does not): the two threads meet only through
// the store's share count, as a relaxed flag orders nothing.
TEST(BitmapThreads, TwoSharersWriteTheirOwnCopies) {
    // Twenty rounds give the two threads several chances to interleave differently.
    for (int round = 0; round < 20; ++round) {
        TBitmap first;
        first.SetPixelFormat(pf8bit);
        first.SetSize(32, 32);
        first.ScanLine(5)[5] = 7;
        TBitmap second;
        second.Assign(&first);
        std::atomic<bool> copied{false};
        std::thread early([&] {
            second.ScanLine(5)[5] = 2;
            copied.store(true, std::memory_order_relaxed);
        });
        std::thread late([&] {
            while (!copied.load(std::memory_order_relaxed)) std::this_thread::yield();
            first.ScanLine(5)[5] = 1;
        });
        early.join();
        late.join();
        EXPECT_EQ(first.ScanLine(5)[5], 1);
        EXPECT_EQ(second.ScanLine(5)[5], 2);
    }
}

TEST(Bitmap, PixelStoresOfTwoGigabytesAreRefused) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    // 32768 × 4 bytes × 16384 rows comes to 2^31. The refusal throws EOutOfMemory and leaves the
    // bitmap empty.
    EXPECT_THROW(bitmap.SetSize(32768, 16384), EOutOfMemory);  // exactly 2^31 bytes
    EXPECT_TRUE(bitmap.Empty());
    // A row of 2^40 pixels at 32 bits has no representable stride.
    EXPECT_FALSE(RowStride(std::int64_t{1} << 40, 32).has_value());
    EXPECT_FALSE(PixelStoreBytes(1 << 16, 1 << 15).has_value());
    // 4 × (2^29 − 1) = 2^31 − 4 is accepted, so the limit lies strictly below 2^31, matching the
    // refusal of 2^16 × 2^15 just above.
    EXPECT_EQ(PixelStoreBytes(4, (std::int64_t{1} << 29) - 1), (std::int64_t{1} << 31) - 4);
}

}  // namespace
}  // namespace kelvo
