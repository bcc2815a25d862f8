// Colour helpers of the PNG writer: grey levels, palette look-ups and the
// colour-value encoding (0x00BBGGRR, or 0x01000000 + palette index).
#pragma once

#include <cstdint>

#include "bitmap/bitmap.h"

namespace kelvo {

inline constexpr TColor kPaletteRelative = 0x01000000;

inline constexpr bool IsPaletteRelative(TColor colour) {
    return (colour & kPaletteRelative) != 0;
}
inline constexpr std::uint8_t RedOf(TColor colour) {
    return static_cast<std::uint8_t>(colour);
}
inline constexpr std::uint8_t GreenOf(TColor colour) {
    return static_cast<std::uint8_t>(colour >> 8);
}
inline constexpr std::uint8_t BlueOf(TColor colour) {
    return static_cast<std::uint8_t>(colour >> 16);
}

// (red × 77 + green × 150 + blue × 29) div 256.
inline constexpr std::uint32_t GreyOf(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return (red * 77 + green * 150 + blue * 29) >> 8;
}

// The grey level of a colour at the depth of a `sourceBits` picture:
// 0 or 1 for 1 bit, 0..15 for 4 bits, 0..255 otherwise.
std::int32_t GrayLevelOf(std::int32_t sourceBits, TColor colour);

// The first palette entry nearest to the colour by the sum of absolute channel
// differences; -1 when the bitmap has no palette entries.
std::int32_t NearestPaletteIndex(const TBitmap& bitmap, TColor colour);

// Entry `index` as 0x00BBGGRR, or -1 when there is no such entry.
TColor PaletteColorAt(const TBitmap& bitmap, std::int32_t index);

}  // namespace kelvo
