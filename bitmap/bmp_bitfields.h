// Bit-field pixels of 16 and 32 bits: validating a file's channel masks,
// choosing the stored pixel format they match, and decoding pixels by them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bitmap/pixel_format.h"

namespace kelvo {

// One contiguous run of bits of a pixel value.
struct TBitChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;  // mask >> shift; 0 for an absent channel

    // The channel of `pixel` scaled to 0..255 as round(v × 255 / max).
    std::uint8_t Scaled(std::uint32_t pixel) const {
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

struct TBitFields {
    TBitChannel red, green, blue, alpha;
    int bitCount = 0;  // 16 or 32
    bool HasAlpha() const { return alpha.mask != 0; }
};

// Red, green and blue must be non-empty, alpha may be empty; every mask must
// be contiguous, lie within the pixel's bits and overlap no other.
std::optional<TBitFields> MakeBitFields(const std::array<std::uint32_t, 4>& masks, int bitCount);

// The format whose stored layout equals the file's pixels (pf15bit, pf16bit,
// pf32bit), or pf24bit when the pixels must be expanded channel by channel.
TPixelFormat StoredFormat(const TBitFields& fields);

// Decodes one row of `width` little-endian pixels. Writes blue, green, red
// bytes to `bgr` and 255 minus alpha to `mask` where those are given; returns
// whether any pixel had a non-zero alpha.
bool DecodeBitFieldRow(const TBitFields& fields, const std::uint8_t* row, int width,
                       std::uint8_t* bgr, std::uint8_t* mask);

}  // namespace kelvo
