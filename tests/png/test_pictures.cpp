#include "tests/png/test_pictures.h"

#include "png/png_types.h"

namespace kelvo::test {

namespace {

std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

std::uint32_t Weighted(const TPaletteEntry& e) {
    return e.peRed * 77u + e.peGreen * 150u + e.peBlue * 29u;
}

// Channels are widened with their top bits repeated below (31 → 255).
std::uint8_t Widen5(std::uint32_t v) {
    return static_cast<std::uint8_t>(v << 3 | v >> 2);
}
std::uint8_t Widen6(std::uint32_t v) {
    return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

}  // namespace

std::unique_ptr<TBitmap> MakePicture(int bits, int width, int height, std::uint32_t seed,
                                     bool brightFirst) {
    auto picture = std::make_unique<TBitmap>();
    picture->NewImage(width, height, BitsToPixelFormat(bits), seed % 2 == 0);
    std::uint32_t state = seed * 2654435761u + 1;
    if (bits <= 8) {
        TLogPalette palette;
        for (int i = 0; i < (1 << bits); ++i)
            palette.palPalEntry.push_back({static_cast<std::uint8_t>(Next(state)),
                                           static_cast<std::uint8_t>(Next(state)),
                                           static_cast<std::uint8_t>(Next(state)), 0});
        if (bits == 1) {
            const TPaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0};
            palette.palPalEntry =
                brightFirst ? std::vector{white, black} : std::vector{black, white};
        }
        picture->SetPalette(CreatePalette(palette));
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->ScanLine(y);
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

Rgba ColourAt(const TBitmap& picture, int x, int y) {
    const std::uint8_t* row = picture.ScanLine(y);
    const auto paletteColour = [&](int index) {
        const TPaletteEntry& e = picture.Palette()->palPalEntry.at(static_cast<std::size_t>(index));
        return Rgba{e.peRed, e.peGreen, e.peBlue, 255};
    };
    switch (picture.PixelFormat()) {
        case pf1bit:
            return paletteColour((row[x / 8] >> (7 - x % 8)) & 1);
        case pf4bit:
            return paletteColour((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
        case pf8bit:
            return paletteColour(row[x]);
        case pf15bit:
        case pf16bit: {
            const std::uint32_t w = row[2 * x] | row[2 * x + 1] << 8;
            const bool six = picture.PixelFormat() == pf16bit;
            const std::uint32_t r = six ? w >> 11 : (w >> 10) & 31;
            const std::uint32_t g = six ? (w >> 5) & 63 : (w >> 5) & 31;
            const std::uint32_t b = w & 31;
            const auto g8 = six ? Widen6(g) : Widen5(g);
            return {Widen5(r), g8, Widen5(b), 255};
        }
        case pf32bit:
            return {row[4 * x + 2], row[4 * x + 1], row[4 * x], 255};
        default:
            return {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
    }
}

std::uint8_t GreyAt(const TBitmap& picture, int x, int y) {
    const std::uint8_t* row = picture.ScanLine(y);
    const auto& entries =
        picture.Palette() ? picture.Palette()->palPalEntry : std::vector<TPaletteEntry>{};
    switch (picture.PixelFormat()) {
        case pf1bit: {
            const int index = (row[x / 8] >> (7 - x % 8)) & 1;
            const int brighter = (Weighted(entries[0]) >> 8) > (Weighted(entries[1]) >> 8) ? 0 : 1;
            return index == brighter ? 255 : 0;
        }
        case pf4bit: {
            const int index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            return static_cast<std::uint8_t>(
                (Weighted(entries[static_cast<std::size_t>(index)]) >> 12) * 17);
        }
        case pf8bit:
            return static_cast<std::uint8_t>(Weighted(entries[row[x]]) >> 8);
        default: {
            const Rgba c = ColourAt(picture, x, y);
            return static_cast<std::uint8_t>((c.r * 77u + c.g * 150u + c.b * 29u) >> 8);
        }
    }
}

}  // namespace kelvo::test
