// What the minimal peer converters share: the picture loaded by our BMP loader,
// and its rows as 8-bit RGB, or RGBA when the bitmap has an alpha mask.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"

namespace kelvo::bench {

void LoadPicture(const char* path, TBitmap& picture, TBitmap& mask);

// Row y of a picture deeper than 8 bits per pixel.
void TrueColourRow(const TBitmap& picture, const TBitmap& mask, int y,
                   std::vector<std::uint8_t>& out);

}  // namespace kelvo::bench
