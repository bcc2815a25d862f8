/*
 * Scans an indexed bitmap's rows for the largest palette index that any pixel holds. The unused
 * bits of each row's last byte are masked off so that they never count.
 */
#include "png/palette_reach.h"

#include <algorithm>
#include <cstdint>

namespace kelvo {

int HighestPaletteIndex(const TBitmap& picture, int bits) {
    if (picture.Empty() || (bits != 1 && bits != 4 && bits != 8)) return -1;
    const int width = picture.Width();
    const int top = (1 << bits) - 1;
    // Example: at 4 bits with width 5, wholeBytes is 2 and spare is 4, so only the high nibble of
    // byte 2 is a pixel.
    const int wholeBytes = width * bits / 8;
    const int spare = width * bits % 8;  // bits of pixels in a last, partly used byte
    int highest = 0;
    // The scan stops early once a row holds the largest index the depth allows.
    for (int y = 0; y < picture.Height() && highest < top; ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        std::uint8_t seen = 0;
        if (bits == 8) {
            seen = *std::max_element(row, row + width);
        } else {
            // Or-ing whole bytes is enough for 1 bit; for 4 bits keep both nibbles apart.
            std::uint8_t high = 0, low = 0;
            for (int i = 0; i < wholeBytes; ++i) {
                high = std::max<std::uint8_t>(high, row[i] >> 4);
                low = std::max<std::uint8_t>(low, row[i] & 0x0F);
                // At 1 bit any set bit means index 1, so or-ing the bytes together is enough.
                seen |= row[i];
            }
            if (spare != 0) {
                const auto used =
                    static_cast<std::uint8_t>(row[wholeBytes] & (0xFF << (8 - spare)));
                // A partial byte at 4 bits holds one pixel in its high nibble, and its masked low
                // nibble adds nothing.
                high = std::max<std::uint8_t>(high, used >> 4);
                seen |= used;
            }
            if (bits == 4) seen = std::max(high, low);
            if (bits == 1) seen = seen != 0 ? 1 : 0;
        }
        highest = std::max<int>(highest, seen);
    }
    return highest;
}

}  // namespace kelvo
