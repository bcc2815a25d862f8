// Bitmaps with reproducible content for the PNG tests, and the colours a
// decoder must see for them, computed the plain way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"

namespace kelvo::test {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A picture of `bits` per pixel (1, 4, 8, 15, 16, 24, 32) filled from `seed`.
// Indexed pictures get a full palette of distinct colours; `brightFirst` makes
// a 1-bit palette white, black instead of black, white.
std::unique_ptr<TBitmap> MakePicture(int bits, int width, int height, std::uint32_t seed,
                                     bool brightFirst = false);

// An 8-bit alpha mask (255 minus alpha, grey palette) with varied values.
std::unique_ptr<TBitmap> MakeMask(int width, int height, std::uint32_t seed);

// Row y as the bitmap's colours with 8-bit channels; alpha is 255 minus the
// byte of `mask`, or 255 without one.
std::vector<Rgba> RowColours(const TBitmap& picture, int y, const TBitmap* mask = nullptr);

// Row y as the grey a PNG decoder shows, widened to 8 bits, for the picture
// written as grey; alpha as in RowColours.
std::vector<Rgba> RowGreys(const TBitmap& picture, int y, const TBitmap* mask = nullptr);

}  // namespace kelvo::test
