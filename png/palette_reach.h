// How far into its palette an indexed picture's pixels reach, so that the PNG
// palette can name a colour for every pixel.
#pragma once

#include "bitmap/bitmap.h"

namespace kelvo {

// The highest palette index a pixel of a 1-, 4- or 8-bit picture uses, or -1
// for a picture without pixels. Spare bits after a row's last pixel are not
// pixels and do not count.
int HighestPaletteIndex(const TBitmap& picture, int bits);

}  // namespace kelvo
