/*
 * Fills test bitmaps with content that depends only on the seed and the size: one linear
 * congruential step modulo 2^32 supplies every palette byte and every pixel byte in turn, so equal
 * arguments give equal bitmaps.
 */
#include "tests/support/bitmap_pictures.h"

#include "bitmap/pixel_format.h"

namespace kelvo::test {

namespace {

std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // Callers cast the result to a byte, so each byte they keep comes from bits 8 to 15 of the
    // state.
    return state >> 8;
}

}  // namespace

std::unique_ptr<TBitmap> MakePicture(int bits, int width, int height, std::uint32_t seed,
                                     bool brightFirst) {
    auto picture = std::make_unique<TBitmap>();
    // The seed's parity picks NewImage's last argument, so even and odd seeds cover both of its
    // settings.
    picture->NewImage(width, height, FormatForCodecBits(bits), seed % 2 == 0);
    std::uint32_t state = seed * 2654435761u + 1;
    if (bits <= 8) {
        TLogPalette palette;
        for (int i = 0; i < (1 << bits); ++i)
            palette.palPalEntry.push_back({static_cast<std::uint8_t>(Next(state)),
                                           static_cast<std::uint8_t>(Next(state)),
                                           static_cast<std::uint8_t>(Next(state)), 0});
        // The seeded 1-bit palette is replaced by pure black and white; with brightFirst set,
        // index 0 is white and index 1 black.
        if (bits == 1) {
            const TPaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0};
            palette.palPalEntry =
                brightFirst ? std::vector{white, black} : std::vector{black, white};
        }
        picture->SetPalette(CreatePalette(palette));
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture->ScanLine(y);
        // Every byte up to Stride() is filled, including any past the last pixel of the row.
        for (int i = 0; i < picture->Stride(); ++i) row[i] = static_cast<std::uint8_t>(Next(state));
    }
    return picture;
}

std::unique_ptr<TBitmap> MakeMask(int width, int height, std::uint32_t seed) {
    auto mask = std::make_unique<TBitmap>();
    mask->NewImage(width, height, pf8bit, false);
    // The mask has its own starting state, so a mask and a picture made from one seed do not share
    // byte sequences.
    std::uint32_t state = seed + 77;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask->ScanLine(y)[x] = static_cast<std::uint8_t>(Next(state));
    return mask;
}

}  // namespace kelvo::test
