// Bitmaps with reproducible content, of every pixel format the PNG writer
// takes, and alpha masks for them.
#pragma once

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"

namespace kelvo::test {

// A picture of `bits` per pixel (1, 4, 8, 15, 16, 24, 32) filled from `seed`.
// Indexed pictures get a full palette of distinct colours; `brightFirst` makes
// a 1-bit palette white, black instead of black, white.
std::unique_ptr<TBitmap> MakePicture(int bits, int width, int height, std::uint32_t seed,
                                     bool brightFirst = false);

// An 8-bit alpha mask (255 minus alpha, grey palette) with varied values.
std::unique_ptr<TBitmap> MakeMask(int width, int height, std::uint32_t seed);

}  // namespace kelvo::test
