// --update: whether a PNG file already shows its bitmap as it is now.
#pragma once

#include <string>

namespace kelvo {

// True only when the PNG was written after the bitmap's last change. A PNG
// whose last-write time is its own tells that by that time, later than the
// bitmap's; one that took over the bitmap's stamp (two-second resolution, an
// odd second truncated) carries no time of its own there, and tells it by its
// status-change time instead, so a bitmap rewritten within the same two
// seconds is converted again (where the file system keeps that time apart).
// Times that cannot be told apart convert again.
bool PngUpToDate(const std::string& bitmap, const std::string& png);

}  // namespace kelvo
