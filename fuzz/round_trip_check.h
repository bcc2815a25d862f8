// The checks a fuzz target runs on a PNG the writer made from a picture: valid
// for libpng (warnings and indexes past PLTE included), and decoded by libpng
// and by our reader to the picture's colours and alpha. A failure aborts.
#pragma once

#include <cstdint>
#include <span>

#include "bitmap/bitmap.h"

namespace kelvo::fuzz {

// `mask` is the alpha mask the PNG must carry as its alpha channel, or none.
void CheckWrittenPng(std::span<const std::uint8_t> png, const TBitmap& picture, bool grey,
                     const TBitmap* mask);

}  // namespace kelvo::fuzz
