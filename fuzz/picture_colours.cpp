#include "fuzz/picture_colours.h"

#include <cstdlib>

#include "bitmap/bitmap_colours.h"
#include "bitmap/pixel_format.h"

namespace kelvo::fuzz {

namespace {

std::uint32_t Weighted(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r * 77 + g * 150 + b * 29;
}
std::uint32_t Weighted(const TPaletteEntry& e) {
    return Weighted(e.peRed, e.peGreen, e.peBlue);
}

int IndexAt(const std::uint8_t* row, int bits, int x) {
    if (bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    if (bits == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    return row[x];
}

const std::vector<TPaletteEntry>& Entries(const TBitmap& picture) {
    static const std::vector<TPaletteEntry> none;
    return picture.Palette() ? picture.Palette()->palPalEntry : none;
}

// The colours the bitmap shows, with 255 minus the mask byte as alpha (opaque
// without a mask).
std::vector<Rgba> Colours(const TBitmap& picture, const TBitmap* mask, int y) {
    const auto width = static_cast<std::size_t>(picture.Width());
    std::vector<std::uint8_t> bytes(width * 4);
    const TBitmap opaque;
    ReadRowRgba(picture, mask ? *mask : opaque, y, bytes);
    std::vector<Rgba> out(width);
    for (std::size_t x = 0; x < width; ++x)
        out[x] = {bytes[4 * x], bytes[4 * x + 1], bytes[4 * x + 2], bytes[4 * x + 3]};
    return out;
}

// The grey level, widened to 8 bits, of pixel x written as grey, worked out
// apart from the writer's own conversion; `colour` is the pixel's colour.
std::uint8_t WrittenGrey(const std::vector<TPaletteEntry>& entries, int bits,
                         const std::uint8_t* row, int x, const Rgba& colour) {
    const int count = static_cast<int>(entries.size() < 256 ? entries.size() : 256);
    const int index = bits <= 8 ? IndexAt(row, bits, x) : 0;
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

}  // namespace

std::vector<Rgba> WrittenRow(const TBitmap& picture, bool grey, const TBitmap* mask, int y) {
    std::vector<Rgba> out = Colours(picture, mask, y);
    if (!grey) return out;
    const int bits = CodecBitsPerPixel(picture.PixelFormat());
    const std::uint8_t* row = picture.ScanLine(y);
    const auto& entries = Entries(picture);
    for (std::size_t x = 0; x < out.size(); ++x) {
        const std::uint8_t level = WrittenGrey(entries, bits, row, static_cast<int>(x), out[x]);
        out[x].r = out[x].g = out[x].b = level;
    }
    return out;
}

std::vector<Rgba> DecodedRow(const TBitmap& picture, const TBitmap* mask, int y) {
    const int bits = CodecBitsPerPixel(picture.PixelFormat());
    if (bits <= 8) {
        const std::uint8_t* row = picture.ScanLine(y);
        const std::size_t entries = Entries(picture).size();
        for (int x = 0; x < picture.Width(); ++x)
            if (static_cast<std::size_t>(IndexAt(row, bits, x)) >= entries) std::abort();
    }
    return Colours(picture, mask, y);
}

}  // namespace kelvo::fuzz
