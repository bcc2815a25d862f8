// The colours a bitmap's pixels show, a row at a time, as 8-bit channels:
// palette indexes looked up (black past the palette, as a PNG's lengthened
// palette shows them), 5- and 6-bit channels widened with their top bits
// repeated below (31 → 255), 24- and 32-bit pixels as stored.
#pragma once

#include <cstdint>
#include <span>

#include "bitmap/bitmap.h"

namespace kelvo {

// Row y of `picture` (top row first) as red, green, blue into the first
// Width() × 3 bytes of `rgb`. Raises the surface's range error outside the
// picture, "画像フォーマットが不正です" for pfCustom and std::length_error
// for a shorter buffer.
void ReadRowRgb(const TBitmap& picture, int y, std::span<std::uint8_t> rgb);

// The same as red, green, blue, alpha into Width() × 4 bytes: alpha is 255
// minus the byte of `mask` (an 8-bit alpha mask of the picture's size), or
// 255 everywhere when `mask` is empty; a mask of another size or format
// raises std::invalid_argument.
void ReadRowRgba(const TBitmap& picture, const TBitmap& mask, int y, std::span<std::uint8_t> rgba);

}  // namespace kelvo
