// Red and blue trade places in rows of 3-byte pixels: bitmaps store blue,
// green, red; PNG files red, green, blue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

// `in` and `out` hold 3 * pixels bytes each and do not overlap.
void SwapRedBlue24(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

}  // namespace kelvo
