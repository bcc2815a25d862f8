// Which kind of deflate the image data gets: what the image object, the writer
// and their callers choose, apart from the engines that carry it out.
#pragma once

#include <cstdint>

namespace kelvo {

// Zlib: the single stream a plain zlib deflate writes at the level. Fast: the
// engine that measured fastest for the level at no more than a few per cent
// more bytes (bench/RESULTS.md).
enum class TCompressEngine : std::uint8_t { Zlib, Fast };

}  // namespace kelvo
