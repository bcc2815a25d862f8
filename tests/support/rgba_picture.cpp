/*
 * Builds a TestPicture row by row, top row first, from a seeded linear congruential sequence. Red
 * is a horizontal ramp XORed with noise, green a vertical ramp, blue a diagonal shifted by the
 * seed, and alpha a fixed pattern or 255.
 */
#include "tests/support/rgba_picture.h"

namespace kelvo::test {

TestPicture MakeTestPicture(int width, int height, std::uint32_t seed, bool withAlpha) {
    TestPicture picture{width, height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Only the top four bits are kept, so noise is 0 to 15; on a width of 5, x=4 gives a
            // ramp of 255 before the XOR.
            const auto noise = static_cast<std::uint8_t>(state >> 28);
            picture.pixels.push_back(
                {static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1) ^ noise),
                 static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)),
                 static_cast<std::uint8_t>((x + y + seed) & 0xFF),
                 withAlpha ? static_cast<std::uint8_t>((x * 37 + y * 11) & 0xFF)
                           : std::uint8_t{255}});
        }
    }
    return picture;
}

}  // namespace kelvo::test
