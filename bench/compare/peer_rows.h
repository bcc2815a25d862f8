// What the minimal peer converters share: their command line, the picture
// loaded by our BMP loader, and its rows as 8-bit RGB, or RGBA when the bitmap
// has an alpha mask.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"

namespace kelvo::bench {

// `name LEVEL IN.bmp OUT.png`: 0 when converted, 1 when not (with the reason
// on standard error), 2 for a wrong command line.
using TConvert = int (*)(int level, const char* in, const char* out);
int RunPeerConverter(int argc, char** argv, const char* name, TConvert convert);

void LoadPicture(const char* path, TBitmap& picture, TBitmap& mask);

// Row y as 8-bit RGB, or RGBA with alpha from `mask` when it is not empty.
void TrueColourRow(const TBitmap& picture, const TBitmap& mask, int y,
                   std::vector<std::uint8_t>& out);

}  // namespace kelvo::bench
