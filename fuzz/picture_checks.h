// Invariants every picture a fuzz target produces must keep; a broken one
// aborts, which the fuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bitmap/bitmap.h"

namespace kelvo::fuzz {

inline void CheckPicture(const TBitmap& picture) {
    if (picture.Empty()) return;
    const auto store = picture.PixelStore();
    const auto expected =
        static_cast<std::size_t>(picture.Stride()) * static_cast<std::size_t>(picture.Height());
    if (store.size() != expected) std::abort();
    // Both ends of the store must be addressable.
    volatile std::uint8_t first = picture.ScanLine(0)[0];
    volatile std::uint8_t last = picture.ScanLine(picture.Height() - 1)[picture.Stride() - 1];
    (void)first;
    (void)last;
}

// A mask, when there is one, covers the picture exactly.
inline void CheckPictureAndMask(const TBitmap& picture, const TBitmap& mask) {
    CheckPicture(picture);
    CheckPicture(mask);
    if (!mask.Empty() && (mask.Width() != picture.Width() || mask.Height() != picture.Height()))
        std::abort();
}

}  // namespace kelvo::fuzz
