/*
 * Both functions fill a logical palette and hand it to CreatePalette. The 256-colour one starts
 * with the same 16 VGA entries as the 16-colour one, then adds 216 cube entries and 24 greys,
 * making exactly 256.
 */
#include "bitmap/default_palettes.h"

#include <array>

namespace kelvo {

namespace {

constexpr std::array<TPaletteEntry, 16> kVga = {{
    {0, 0, 0, 0},
    {128, 0, 0, 0},
    {0, 128, 0, 0},
    {128, 128, 0, 0},
    {0, 0, 128, 0},
    {128, 0, 128, 0},
    {0, 128, 128, 0},
    {192, 192, 192, 0},
    {128, 128, 128, 0},
    {255, 0, 0, 0},
    {0, 255, 0, 0},
    {255, 255, 0, 0},
    {0, 0, 255, 0},
    {255, 0, 255, 0},
    {0, 255, 255, 0},
    {255, 255, 255, 0},
}};

}  // namespace

TPaletteHandle DefaultPalette16() {
    TLogPalette logical;
    logical.palPalEntry.assign(kVga.begin(), kVga.end());
    return CreatePalette(logical);
}

TPaletteHandle DefaultPalette256() {
    TLogPalette logical;
    logical.palPalEntry.assign(kVga.begin(), kVga.end());
    // Each channel takes six levels, 0, 51, 102, 153, 204 and 255, giving 6 × 6 × 6 = 216 entries.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                logical.palPalEntry.push_back({static_cast<std::uint8_t>(r * 51),
                                               static_cast<std::uint8_t>(g * 51),
                                               static_cast<std::uint8_t>(b * 51), 0});
    // The greys run from 8 to 238 in steps of 10.
    for (int i = 0; i < 24; ++i) {
        const auto v = static_cast<std::uint8_t>(8 + i * 10);
        logical.palPalEntry.push_back({v, v, v, 0});
    }
    return CreatePalette(logical);
}

}  // namespace kelvo
