/*
 * Builds reproducible test bitmaps from a seed with a small linear congruential generator: random
 * pixel bytes, random palettes (black and white at 1 bit) and 8-bit masks. RowColours reads one
 * row through ReadRowRgba as RGBA. RowGreys turns that row into the grey levels expected for each
 * pixel format, using the luma weights 77, 150 and 29.
 */
#include "tests/png/test_pictures.h"

#include "bitmap/bitmap_colours.h"
#include "bitmap/pixel_format.h"

namespace kelvo::test {

namespace {

std::uint32_t Next(std::uint32_t& state) {
    // Returns the state's top 24 bits, so the byte casts below take bits 8 to 15.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

std::uint32_t Weighted(const TPaletteEntry& e) {
    // The weights add up to 256, so shifting right by 8 gives a luma from 0 to 255.
    return e.peRed * 77u + e.peGreen * 150u + e.peBlue * 29u;
}

}  // namespace

std::unique_ptr<TBitmap> MakePicture(int bits, int width, int height, std::uint32_t seed,
                                     bool brightFirst) {
    auto picture = std::make_unique<TBitmap>();
    picture->NewImage(width, height, FormatForCodecBits(bits), seed % 2 == 0);
    std::uint32_t state = seed * 2654435761u + 1;
    if (bits <= 8) {
        TLogPalette palette;
        // There are 1 << bits entries, for example 16 at 4 bits.
        for (int i = 0; i < (1 << bits); ++i)
            palette.palPalEntry.push_back({static_cast<std::uint8_t>(Next(state)),
                                           static_cast<std::uint8_t>(Next(state)),
                                           static_cast<std::uint8_t>(Next(state)), 0});
        if (bits == 1) {
            // Black and white make it plain which index is the brighter one.
            const TPaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0};
            palette.palPalEntry =
                brightFirst ? std::vector{white, black} : std::vector{black, white};
        }
        picture->SetPalette(CreatePalette(palette));
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->ScanLine(y);
        // The whole stride is filled, padding included.
        for (int i = 0; i < picture->Stride(); ++i) row[i] = static_cast<std::uint8_t>(Next(state));
    }
    return picture;
}

std::unique_ptr<TBitmap> MakeMask(int width, int height, std::uint32_t seed) {
    auto mask = std::make_unique<TBitmap>();
    mask->NewImage(width, height, pf8bit, false);
    std::uint32_t state = seed + 77;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask->ScanLine(y)[x] = static_cast<std::uint8_t>(Next(state));
    return mask;
}

std::vector<Rgba> RowColours(const TBitmap& picture, int y, const TBitmap* mask) {
    const auto width = static_cast<std::size_t>(picture.Width());
    std::vector<std::uint8_t> bytes(width * 4);
    // When mask is null, an empty TBitmap is passed, since ReadRowRgba takes a reference either
    // way.
    const TBitmap opaque;
    ReadRowRgba(picture, mask ? *mask : opaque, y, bytes);
    std::vector<Rgba> out(width);
    for (std::size_t x = 0; x < width; ++x)
        out[x] = {bytes[4 * x], bytes[4 * x + 1], bytes[4 * x + 2], bytes[4 * x + 3]};
    return out;
}

std::vector<Rgba> RowGreys(const TBitmap& picture, int y, const TBitmap* mask) {
    std::vector<Rgba> out = RowColours(picture, y, mask);
    const std::uint8_t* row = picture.ScanLine(y);
    const auto& entries =
        picture.Palette() ? picture.Palette()->palPalEntry : std::vector<TPaletteEntry>{};
    for (int x = 0; x < picture.Width(); ++x) {
        Rgba& c = out[static_cast<std::size_t>(x)];
        std::uint8_t grey = 0;
        switch (picture.PixelFormat()) {
            case pf1bit: {
                // Pixels are read most significant bit first. For example, x=10 reads byte 1, bit
                // 5.
                const int index = (row[x / 8] >> (7 - x % 8)) & 1;
                const int brighter =
                    (Weighted(entries[0]) >> 8) > (Weighted(entries[1]) >> 8) ? 0 : 1;
                grey = index == brighter ? 255 : 0;
                break;
            }
            case pf4bit: {
                // Pixels are read high nibble first. Shifting right by 12 keeps 4 bits of luma,
                // and multiplying by 17 widens 15 to 255.
                const int index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
                grey = static_cast<std::uint8_t>(
                    (Weighted(entries[static_cast<std::size_t>(index)]) >> 12) * 17);
                break;
            }
            case pf8bit:
                grey = static_cast<std::uint8_t>(Weighted(entries[row[x]]) >> 8);
                break;
            default:
                // Direct-colour formats take the luma of the decoded colour.
                grey = static_cast<std::uint8_t>((c.r * 77u + c.g * 150u + c.b * 29u) >> 8);
                break;
        }
        // Alpha stays as RowColours gave it.
        c.r = c.g = c.b = grey;
    }
    return out;
}

}  // namespace kelvo::test
