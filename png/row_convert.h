// Conversion of one bitmap row (or the pixels of it that an Adam7 pass takes)
// into a raw PNG row: palette indexes, grey levels, RGB, with alpha from a mask.
#pragma once

#include <cstdint>

namespace kelvo {

enum class PngRowKind { Palette, Gray, GrayAlpha, Rgb, Rgba };

struct RowLayout {
    PngRowKind kind = PngRowKind::Rgb;
    std::int32_t sourceBits = 24;           // 1, 4, 8, 15, 16, 24 or 32
    std::int32_t passWidth = 0;             // pixels written
    std::int32_t firstColumn = 0;           // first source pixel taken
    std::int32_t columnStep = 1;            // source pixels from one taken pixel to the next
    bool interlaced = false;                // false: 1-, 4- and 8-bit rows are copied whole
    std::int32_t sourceStride = 0;          // bytes copied for a whole 1- or 4-bit row
    const std::uint8_t* grayMap = nullptr;  // 256 grey levels by palette index
};

// Writes the raw row into `out`. `mask` holds one byte per pixel (255 minus
// alpha) and is read only for GrayAlpha and Rgba rows.
void ConvertRow(const RowLayout& layout, const std::uint8_t* source, const std::uint8_t* mask,
                std::uint8_t* out);

// Bytes of a raw PNG row of `pixels` pixels at `bitsPerPixel`.
constexpr std::int64_t RawRowBytes(std::int64_t pixels, std::int32_t bitsPerPixel) {
    return (pixels * bitsPerPixel + 7) / 8;
}

}  // namespace kelvo
