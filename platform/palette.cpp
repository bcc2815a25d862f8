/*
 * Palettes are heap-owned TLogPalette copies: CreatePalette caps the entries at 256, CopyPalette
 * duplicates a borrowed palette, and GetPaletteEntries copies a clamped range.
 */
#include "platform/palette.h"

#include <algorithm>

namespace kelvo {

TPaletteHandle CreatePalette(const TLogPalette& logical) {
    auto handle = std::make_unique<TLogPalette>(logical);
    if (handle->palPalEntry.size() > kMaxPaletteEntries)
        handle->palPalEntry.resize(kMaxPaletteEntries);
    return handle;
}

TPaletteHandle CopyPalette(HPALETTE palette) {
    return palette ? CreatePalette(*palette) : nullptr;
}

int GetPaletteEntries(HPALETTE palette, int start, int count, TPaletteEntry* entries) {
    if (!palette || start < 0 || count <= 0) return 0;
    const int size = static_cast<int>(palette->palPalEntry.size());
    if (start >= size) return 0;
    // The count is clamped to what remains: with 16 entries, start 10 and count 20, six are
    // copied.
    const int n = std::min(count, size - start);
    std::copy_n(palette->palPalEntry.begin() + start, n, entries);
    return n;
}

}  // namespace kelvo
