// Pixel formats of the bitmap surface and the size arithmetic every stride and
// buffer computation goes through, checked against overflow and a size ceiling.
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

// Bits one stored pixel takes; 0 for pfCustom.
int BitsPerStoredPixel(TPixelFormat format);

// No pixel store may reach this many bytes.
inline constexpr std::int64_t kPixelStoreLimit = std::int64_t{1} << 31;

// Bytes of one row padded to 32-bit words, or nothing when width or bits are
// negative or the row alone would reach the store limit.
std::optional<std::int64_t> RowStride(std::int64_t width, int bitsPerPixel);

// stride × height, or nothing when either is negative or the product reaches the store limit.
std::optional<std::int64_t> PixelStoreBytes(std::int64_t stride, std::int64_t height);

}  // namespace kelvo
