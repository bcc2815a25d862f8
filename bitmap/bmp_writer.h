// Writing a TBitmap as a Windows bitmap file (BMP), bottom row first with a
// 40-byte information header.
#pragma once

#include "bitmap/bitmap.h"
#include "platform/stream.h"

namespace kelvo {

// An empty picture writes nothing (it loads back as an empty picture).
// Indexed pictures without a palette get a grey ramp.
void SaveBmp(const TBitmap& picture, TStream& stream);

}  // namespace kelvo
