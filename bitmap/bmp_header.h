// Reads and validates a bitmap file's headers, bit masks and colour table, and
// works out where its pixel data lies and how much of it may be read.
#pragma once

#include <array>
#include <cstdint>

#include "platform/palette.h"
#include "platform/stream.h"

namespace kelvo {

enum class TBmpCompression : std::uint32_t {
    None = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6,
};

struct TBmpHeader {
    int width = 0;
    int height = 0;  // absolute
    bool bottomUp = true;
    int bitCount = 0;
    TBmpCompression compression = TBmpCompression::None;
    // Red, green, blue, alpha; only for bit-field compressions. Alpha stays 0
    // unless the file can declare it.
    std::array<std::uint32_t, 4> masks{};
    TLogPalette palette;  // the entries the pixels can address, at most 256
    // Relative to the start of the file.
    std::int64_t pixelStart = 0;
    // Pixel bytes the file declares (its image size, or 0 when it leaves it out).
    std::int64_t declaredImageSize = 0;
};

// A bitmap file of `size` bytes starting at `stream`'s current position.
// Raises EInvalidGraphic "ビットマップイメージが不正です" for a malformed header.
TBmpHeader ReadBmpHeader(TStream& stream, std::int64_t size);

}  // namespace kelvo
