// The colours a decoder must show for a picture the PNG writer encodes, and
// the colours of a decoded bitmap, for the round-trip fuzz targets. Both come
// from the tests' bitmap rows (the bitmap's own colour reading, and grey worked
// out apart from the writer, whose row conversion is code of its own).
#pragma once

#include <vector>

#include "bitmap/bitmap.h"
#include "tests/support/rgba.h"

namespace kelvo::fuzz {

// Row y of `picture` as the writer encodes it: the bitmap's colours, or for
// grey output the grey level at the PNG's depth widened to 8 bits; alpha is
// 255 minus the mask byte when the PNG carries an alpha channel (`mask` is
// then the mask).
std::vector<test::Rgba> WrittenRow(const TBitmap& picture, bool grey, const TBitmap* mask, int y);

// Row y of a decoded bitmap of any stored format, with 255 minus the mask
// byte as alpha when `mask` is given. Aborts on an index the bitmap's
// palette lacks: a decoded picture names a colour for every pixel.
std::vector<test::Rgba> DecodedRow(const TBitmap& picture, const TBitmap* mask, int y);

}  // namespace kelvo::fuzz
