// Decoding of run-length encoded bitmap pixels (8 and 4 bits per pixel) into
// an indexed pixel store.
#pragma once

#include <cstdint>
#include <span>

namespace kelvo {

struct TRleTarget {
    std::span<std::uint8_t> store;  // rows bottom row first, as the runs arrive
    std::int64_t stride = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;  // 8 or 4
};

// Decodes `data` into `target`. Runs and moves that pass the edge of the
// picture are clipped; pixels the data never sets keep their value. Stops at
// the end of the bitmap, the end of the data or past the top row. Returns the
// rows not reached when the data runs out before its end mark and before the
// top row (a row is reached once its last pixel is set), else 0.
int DecodeRle(std::span<const std::uint8_t> data, const TRleTarget& target);

}  // namespace kelvo
