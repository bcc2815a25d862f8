// Logical palettes: up to 256 colours of red, green, blue and flags, held by an
// owned handle. A bitmap owns the handle it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

struct TPaletteEntry {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

inline constexpr int kMaxPaletteEntries = 256;

struct TLogPalette {
    std::uint16_t palVersion = 0x300;
    std::vector<TPaletteEntry> palPalEntry;  // at most kMaxPaletteEntries
};

using TPaletteHandle = std::unique_ptr<TLogPalette>;  // owning
using HPALETTE = const TLogPalette*;                  // borrowed; null for none

// A new palette with the given entries (the count is capped at 256).
TPaletteHandle CreatePalette(const TLogPalette& logical);
TPaletteHandle CopyPalette(HPALETTE palette);

// Copies up to `count` entries from `start` into `entries`; returns how many were copied.
int GetPaletteEntries(HPALETTE palette, int start, int count, TPaletteEntry* entries);

}  // namespace kelvo
