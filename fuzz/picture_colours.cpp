#include "fuzz/picture_colours.h"

#include <cstdlib>

#include "bitmap/pixel_format.h"
#include "png/png_types.h"

namespace kelvo::fuzz {

namespace {

std::uint8_t Widen5(std::uint32_t v) {
    return static_cast<std::uint8_t>(v << 3 | v >> 2);
}
std::uint8_t Widen6(std::uint32_t v) {
    return static_cast<std::uint8_t>(v << 2 | v >> 4);
}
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

Rgba TrueColourAt(const std::uint8_t* row, int bits, int x) {
    if (bits == 15 || bits == 16) {
        const std::uint32_t w = row[2 * x] | row[2 * x + 1] << 8;
        if (bits == 16) return {Widen5(w >> 11), Widen6((w >> 5) & 63), Widen5(w & 31), 255};
        return {Widen5((w >> 10) & 31), Widen5((w >> 5) & 31), Widen5(w & 31), 255};
    }
    const int step = bits / 8;
    return {row[step * x + 2], row[step * x + 1], row[step * x], 255};
}

const std::vector<TPaletteEntry>& Entries(const TBitmap& picture) {
    static const std::vector<TPaletteEntry> none;
    return picture.Palette() ? picture.Palette()->palPalEntry : none;
}

Rgba WrittenColour(const std::vector<TPaletteEntry>& entries, int bits, bool grey,
                   const std::uint8_t* row, int x) {
    const int count = static_cast<int>(entries.size() < 256 ? entries.size() : 256);
    Rgba out;
    if (!grey && bits <= 8) {
        const int index = IndexAt(row, bits, x);
        if (index < count && index < (1 << bits)) {
            const TPaletteEntry& e = entries[static_cast<std::size_t>(index)];
            out = {e.peRed, e.peGreen, e.peBlue, 255};
        }
    } else if (!grey) {
        out = TrueColourAt(row, bits, x);
    } else {
        std::uint32_t level = 0;
        const int index = bits <= 8 ? IndexAt(row, bits, x) : 0;
        if (bits == 1) {
            // Grey 1 stands for the brighter of the two entries (a missing one is black).
            bool invert = false;
            if (count > 0) {
                const std::uint32_t second = count > 1 ? Weighted(entries[1]) >> 8 : 0;
                invert = (Weighted(entries[0]) >> 8) > second;
            }
            level = (index != 0) != invert ? 255 : 0;
        } else if (bits == 4) {
            const std::uint32_t nibble =
                count == 0      ? static_cast<std::uint32_t>(index)
                : index < count ? Weighted(entries[static_cast<std::size_t>(index)]) >> 12
                                : 0;
            level = nibble * 17;
        } else if (bits == 8) {
            level = count == 0      ? static_cast<std::uint32_t>(index)
                    : index < count ? Weighted(entries[static_cast<std::size_t>(index)]) >> 8
                                    : 0;
        } else {
            const Rgba c = TrueColourAt(row, bits, x);
            level = Weighted(c.r, c.g, c.b) >> 8;
        }
        const auto l = static_cast<std::uint8_t>(level);
        out = {l, l, l, 255};
    }
    return out;
}

Rgba DecodedColour(const std::vector<TPaletteEntry>& entries, int bits, const std::uint8_t* row,
                   int x) {
    if (bits > 8) return TrueColourAt(row, bits, x);
    const auto index = static_cast<std::size_t>(IndexAt(row, bits, x));
    if (index >= entries.size()) std::abort();
    return {entries[index].peRed, entries[index].peGreen, entries[index].peBlue, 255};
}

// Rows are fetched once: the bitmap's row lookup is checked code, and costs
// more than a pixel.
void TakeAlpha(std::vector<Rgba>& row, const TBitmap* mask, int y) {
    if (!mask) return;
    const std::uint8_t* alpha = mask->ScanLine(y);
    for (std::size_t x = 0; x < row.size(); ++x)
        row[x].a = static_cast<std::uint8_t>(255 - alpha[x]);
}

}  // namespace

std::vector<Rgba> WrittenRow(const TBitmap& picture, bool grey, const TBitmap* mask, int y) {
    const int bits = PixelFormatToBits(picture.PixelFormat());
    const std::uint8_t* row = picture.ScanLine(y);
    const auto& entries = Entries(picture);
    std::vector<Rgba> out(static_cast<std::size_t>(picture.Width()));
    for (std::size_t x = 0; x < out.size(); ++x)
        out[x] = WrittenColour(entries, bits, grey, row, static_cast<int>(x));
    TakeAlpha(out, mask, y);
    return out;
}

std::vector<Rgba> DecodedRow(const TBitmap& picture, const TBitmap* mask, int y) {
    const int bits = PixelFormatToBits(picture.PixelFormat());
    const std::uint8_t* row = picture.ScanLine(y);
    const auto& entries = Entries(picture);
    std::vector<Rgba> out(static_cast<std::size_t>(picture.Width()));
    for (std::size_t x = 0; x < out.size(); ++x)
        out[x] = DecodedColour(entries, bits, row, static_cast<int>(x));
    TakeAlpha(out, mask, y);
    return out;
}

}  // namespace kelvo::fuzz
