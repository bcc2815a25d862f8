// The zlib wrapper around a raw deflate stream, for the engines that write
// the deflate data apart from it: the two header bytes deflateInit writes at
// a level, and the Adler-32 trailer.
#pragma once

#include <array>
#include <cstdint>

namespace kelvo {

// level as zlib takes it, -1 for its default (6); above 9 as 9. The level
// only goes into the header's two-bit hint.
constexpr std::array<std::uint8_t, 2> ZlibHeader(std::int32_t level) {
    if (level < 0) level = 6;
    const std::uint32_t hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    // Deflate with a 32 KiB window, then the check that makes it a multiple of 31.
    std::uint32_t header = 0x7800 | hint << 6;
    header += 31 - header % 31;
    return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

// The Adler-32 of the inflated data, most significant byte first.
constexpr std::array<std::uint8_t, 4> ZlibTrailer(std::uint32_t adler) {
    return {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
            static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
}

}  // namespace kelvo
