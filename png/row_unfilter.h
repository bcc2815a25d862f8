// Undoes the five PNG row filters in place, the inner loop of the PNG reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvo {

// `data` holds the `count` bytes of a filtered row, `prior` the unfiltered
// bytes of the row above (all zero for a pass's first row), `bpp` the bytes
// per pixel (1 for depths below 8). Sums are modulo 256. Returns false, with
// the row untouched, for a filter type above 4.
bool UnfilterRow(std::uint8_t filterType, std::uint8_t* data, const std::uint8_t* prior,
                 std::size_t count, std::size_t bpp);

}  // namespace kelvo
