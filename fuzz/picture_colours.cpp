/*
 * Gives the round-trip checks one row of expected colours and one row of decoded colours, both
 * read through the tests' row helpers.
 */
#include "fuzz/picture_colours.h"

#include <cstdlib>

#include "bitmap/pixel_format.h"
#include "tests/support/bitmap_rows.h"

namespace kelvo::fuzz {

std::vector<test::Rgba> WrittenRow(const TBitmap& picture, bool grey, const TBitmap* mask, int y) {
    return grey ? test::RowGreys(picture, y, mask) : test::RowColours(picture, y, mask);
}

std::vector<test::Rgba> DecodedRow(const TBitmap& picture, const TBitmap* mask, int y) {
    const int bits = BitsPerStoredPixel(picture.PixelFormat());
    // Indexed formats of 8 bits or fewer are checked pixel by pixel before the colours are read:
    // without a palette every index aborts, and with 10 entries index 12 does.
    if (bits <= 8) {
        const std::uint8_t* row = picture.ScanLine(y);
        const std::size_t entries = picture.Palette() ? picture.Palette()->palPalEntry.size() : 0;
        for (int x = 0; x < picture.Width(); ++x)
            if (static_cast<std::size_t>(test::PaletteIndexAt(row, bits, x)) >= entries)
                std::abort();
    }
    return test::RowColours(picture, y, mask);
}

}  // namespace kelvo::fuzz
