/*
 * Checks a file's colour masks, maps them to a stored pixel format and decodes pixels by them.
 * MakeBitFields builds one TBitChannel per mask with MakeChannel and rejects masks that overlap,
 * leave the pixel's bits or have gaps. StoredFormat and DecodeBitFieldRow then work only on the
 * validated TBitFields.
 */
#include "bitmap/bmp_bitfields.h"

#include <bit>

namespace kelvo {
namespace {

std::optional<TBitChannel> MakeChannel(std::uint32_t mask) {
    TBitChannel channel;
    // A zero mask yields a channel with max 0, which is never scaled: red, green and blue must be
    // non-zero, and alpha is scaled only when present.
    if (mask == 0) return channel;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    channel.max = mask >> channel.shift;
    // max is a run of ones only when max + 1 is a power of two: 0x07E0 gives shift 5 and max 63,
    // and 63 & 64 = 0; 0x05 gives 5 & 6 = 4 and is rejected.
    if ((channel.max & (channel.max + 1)) != 0) return std::nullopt;  // a gap in the run
    return channel;
}

std::uint32_t PixelAt(const std::uint8_t* row, int x, int bitCount) {
    if (bitCount == 16) {
        const std::uint8_t* p = row + 2 * static_cast<std::size_t>(x);
        return static_cast<std::uint32_t>(p[0] | p[1] << 8);
    }
    const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<TBitFields> MakeBitFields(const std::array<std::uint32_t, 4>& masks, int bitCount) {
    if (bitCount != 16 && bitCount != 32) return std::nullopt;
    const std::uint32_t pixelBits = bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    std::uint32_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        // seen gathers the earlier masks, so any bit claimed twice fails.
        if ((masks[i] & ~pixelBits) != 0 || (masks[i] & seen) != 0) return std::nullopt;
        if (i < 3 && masks[i] == 0) return std::nullopt;
        seen |= masks[i];
    }
    const auto red = MakeChannel(masks[0]);
    const auto green = MakeChannel(masks[1]);
    const auto blue = MakeChannel(masks[2]);
    const auto alpha = MakeChannel(masks[3]);
    if (!red || !green || !blue || !alpha) return std::nullopt;
    return TBitFields{*red, *green, *blue, *alpha, bitCount};
}

TPixelFormat StoredFormat(const TBitFields& f) {
    const auto rgb = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return f.red.mask == r && f.green.mask == g && f.blue.mask == b;
    };
    if (f.bitCount == 16 && rgb(0xF800, 0x07E0, 0x001F)) return pf16bit;
    if (f.bitCount == 16 && rgb(0x7C00, 0x03E0, 0x001F)) return pf15bit;
    // The alpha mask plays no part in the choice.
    if (f.bitCount == 32 && rgb(0xFF0000, 0xFF00, 0xFF)) return pf32bit;
    return pf24bit;
}

bool DecodeBitFieldRow(const TBitFields& f, const std::uint8_t* row, int width, std::uint8_t* bgr,
                       std::uint8_t* mask) {
    // Collects the raw alpha bits of every pixel, so a file whose alpha is zero throughout reports
    // no alpha.
    std::uint32_t anyAlpha = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = PixelAt(row, x, f.bitCount);
        if (bgr) {
            bgr[0] = f.blue.Scaled(pixel);
            bgr[1] = f.green.Scaled(pixel);
            bgr[2] = f.red.Scaled(pixel);
            bgr += 3;
        }
        if (f.HasAlpha()) {
            anyAlpha |= pixel & f.alpha.mask;
            if (mask) mask[x] = static_cast<std::uint8_t>(255 - f.alpha.Scaled(pixel));
        }
    }
    return anyAlpha != 0;
}

}  // namespace kelvo
