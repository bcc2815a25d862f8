// Pixel formats of the bitmap surface, what each means in bits where the
// surface, the PNG codec and BMP files meet, and the size arithmetic every
// stride and buffer computation goes through, checked against overflow and a
// size ceiling.
#pragma once

#include <cstdint>
#include <optional>

namespace kelvo {

enum TPixelFormat {
    pfDevice = 0,  // stored as 24-bit blue, green, red
    pf1bit = 1,
    pf4bit = 2,
    pf8bit = 3,
    pf15bit = 4,
    pf16bit = 5,
    pf24bit = 6,
    pf32bit = 7,
    pfCustom = 8,  // never stored
};

// Bits one pixel takes in the surface's rows: 15- and 16-bit pixels both take
// 16, device-dependent ones 24; 0 for pfCustom.
int BitsPerStoredPixel(TPixelFormat format);

// Bits per pixel the PNG codec writes and reads a bitmap's rows with: 15 and
// 16 apart, device-dependent pictures as 24-bit rows, custom layouts as 15-bit
// rows.
int CodecBitsPerPixel(TPixelFormat format);

// The format the PNG codec makes for rows of `bits` per pixel: 1, 4, 8, 15, 16
// and 32 have their own, anything else is 24-bit.
TPixelFormat FormatForCodecBits(int bits);

// The format a BMP file's pixels of `bitCount` bits load as when stored as
// they stand: 16-bit files are 5-5-5, bit counts without a format of their
// own 32-bit.
TPixelFormat FormatForBmpBitCount(int bitCount);

// No pixel store may reach this many bytes.
inline constexpr std::int64_t kPixelStoreLimit = std::int64_t{1} << 31;

// Bytes of one row padded to 32-bit words, or nothing when width or bits are
// negative or the row alone would reach the store limit.
std::optional<std::int64_t> RowStride(std::int64_t width, int bitsPerPixel);

// stride × height, or nothing when either is negative or the product reaches the store limit.
std::optional<std::int64_t> PixelStoreBytes(std::int64_t stride, std::int64_t height);

}  // namespace kelvo
