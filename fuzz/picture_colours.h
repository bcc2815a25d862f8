// The colours a decoder must show for a picture the PNG writer encodes, and
// the colours of a decoded bitmap, for the round-trip fuzz targets. Colours
// come from the bitmap's own colour reading (the writer converts rows with
// code of its own); grey output is worked out here, apart from the writer.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"

namespace kelvo::fuzz {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Row y of `picture` as the writer encodes it: the bitmap's colours, or for
// grey output the grey level at the PNG's depth widened to 8 bits; alpha is
// 255 minus the mask byte when the PNG carries an alpha channel (`mask` is
// then the mask).
std::vector<Rgba> WrittenRow(const TBitmap& picture, bool grey, const TBitmap* mask, int y);

// Row y of a decoded bitmap of any stored format, with 255 minus the mask
// byte as alpha when `mask` is given. Aborts on an index the bitmap's
// palette lacks: a decoded picture names a colour for every pixel.
std::vector<Rgba> DecodedRow(const TBitmap& picture, const TBitmap* mask, int y);

}  // namespace kelvo::fuzz
