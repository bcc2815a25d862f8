/*
 * Maps colours to grey levels at a picture's depth, and to and from entries of a bitmap's palette.
 */
#include "png/png_colors.h"

#include <algorithm>
#include <cstdlib>

namespace kelvo {

std::int32_t GrayLevelOf(std::int32_t sourceBits, TColor colour) {
    const auto level =
        static_cast<std::int32_t>(GreyOf(RedOf(colour), GreenOf(colour), BlueOf(colour)));
    // Example: a level of 200 gives 1 at 1 bit and 200 / 16 = 12 at 4 bits.
    if (sourceBits == 1) return level >= 128 ? 1 : 0;
    if (sourceBits == 4) return level / 16;
    return level;
}

std::int32_t NearestPaletteIndex(const TBitmap& bitmap, TColor colour) {
    const HPALETTE palette = bitmap.Palette();
    if (!palette) return -1;
    std::int32_t best = -1;
    int bestSum = 0;
    // No more than kMaxPaletteEntries entries are searched, even when the palette holds more.
    const int count =
        std::min<int>(static_cast<int>(palette->palPalEntry.size()), kMaxPaletteEntries);
    for (int i = 0; i < count; ++i) {
        const TPaletteEntry& e = palette->palPalEntry[static_cast<std::size_t>(i)];
        const int sum = std::abs(e.peRed - RedOf(colour)) + std::abs(e.peGreen - GreenOf(colour)) +
                        std::abs(e.peBlue - BlueOf(colour));
        // An exact match returns at once. Ties keep the earlier entry because only a strictly
        // smaller sum replaces the best.
        if (sum == 0) return i;
        if (best < 0 || sum < bestSum) {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

TColor PaletteColorAt(const TBitmap& bitmap, std::int32_t index) {
    TPaletteEntry entry;
    if (GetPaletteEntries(bitmap.Palette(), index, 1, &entry) != 1) return -1;
    // Red goes to the low byte and blue to the third, so a palette-relative flag is never set
    // here.
    return static_cast<TColor>(entry.peRed | (entry.peGreen << 8) | (entry.peBlue << 16));
}

}  // namespace kelvo
