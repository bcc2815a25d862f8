// --update: whether a PNG file already shows its bitmap as it is now.
#pragma once

#include <string>

namespace kelvo {

// True when the PNG exists and is not older than the bitmap. A PNG that took
// over the bitmap's time stamp carries it at two-second resolution, an odd
// second truncated, and counts as up to date with exactly that stamp.
bool PngUpToDate(const std::string& bitmap, const std::string& png);

}  // namespace kelvo
