// A bitmap's rows as the pixels a PNG decoder must show for them: the bitmap's
// own colours, or the grey the PNG writer encodes, worked out here apart from
// the writer's conversion. Header-only, so that the fuzz targets, which link
// their own instrumented build of the bitmap code, use it as the tests do.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_colours.h"
#include "bitmap/pixel_format.h"
#include "tests/support/rgba.h"

namespace kelvo::test {

// The palette index of pixel x in a row of 1, 4 or 8 bits per pixel.
inline int PaletteIndexAt(const std::uint8_t* row, int bits, int x) {
    if (bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    if (bits == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    return row[x];
}

// Row y as the bitmap's colours; alpha is 255 minus the byte of `mask`, or 255
// without one.
inline std::vector<Rgba> RowColours(const TBitmap& picture, int y, const TBitmap* mask = nullptr) {
    const auto width = static_cast<std::size_t>(picture.Width());
    std::vector<std::uint8_t> bytes(width * 4);
    const TBitmap opaque;
    ReadRowRgba(picture, mask ? *mask : opaque, y, bytes);
    std::vector<Rgba> out(width);
    for (std::size_t x = 0; x < width; ++x)
        out[x] = {bytes[4 * x], bytes[4 * x + 1], bytes[4 * x + 2], bytes[4 * x + 3]};
    return out;
}

namespace detail {

inline std::uint32_t Weighted(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r * 77 + g * 150 + b * 29;
}
inline std::uint32_t Weighted(const TPaletteEntry& e) {
    return Weighted(e.peRed, e.peGreen, e.peBlue);
}

// The grey level of pixel x written as grey, widened to 8 bits; `colour` is
// the pixel's colour.
inline std::uint8_t WrittenGrey(const std::vector<TPaletteEntry>& entries, int bits,
                                const std::uint8_t* row, int x, const Rgba& colour) {
    const int count = static_cast<int>(entries.size() < 256 ? entries.size() : 256);
    const int index = bits <= 8 ? PaletteIndexAt(row, bits, x) : 0;
    std::uint32_t level = 0;
    if (bits == 1) {
        // Grey 1 stands for the brighter of the two entries (a missing one is black).
        bool invert = false;
        if (count > 0) {
            const std::uint32_t second = count > 1 ? Weighted(entries[1]) >> 8 : 0;
            invert = (Weighted(entries[0]) >> 8) > second;
        }
        level = (index != 0) != invert ? 255 : 0;
    } else if (bits == 4) {
        // Without a palette the index is the level; past it, black.
        const std::uint32_t nibble = count == 0 ? static_cast<std::uint32_t>(index)
                                     : index < count
                                         ? Weighted(entries[static_cast<std::size_t>(index)]) >> 12
                                         : 0;
        level = nibble * 17;
    } else if (bits == 8) {
        level = count == 0      ? static_cast<std::uint32_t>(index)
                : index < count ? Weighted(entries[static_cast<std::size_t>(index)]) >> 8
                                : 0;
    } else {
        level = Weighted(colour.r, colour.g, colour.b) >> 8;
    }
    return static_cast<std::uint8_t>(level);
}

}  // namespace detail

// Row y as the grey a PNG decoder shows for the picture written as grey, at
// the PNG's depth widened to 8 bits; alpha as in RowColours.
inline std::vector<Rgba> RowGreys(const TBitmap& picture, int y, const TBitmap* mask = nullptr) {
    std::vector<Rgba> out = RowColours(picture, y, mask);
    const int bits = CodecBitsPerPixel(picture.PixelFormat());
    const std::uint8_t* row = picture.ScanLine(y);
    static const std::vector<TPaletteEntry> none;
    const auto& entries = picture.Palette() ? picture.Palette()->palPalEntry : none;
    for (std::size_t x = 0; x < out.size(); ++x) {
        const std::uint8_t level =
            detail::WrittenGrey(entries, bits, row, static_cast<int>(x), out[x]);
        out[x].r = out[x].g = out[x].b = level;
    }
    return out;
}

}  // namespace kelvo::test
