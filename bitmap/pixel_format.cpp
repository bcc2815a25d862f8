#include "bitmap/pixel_format.h"

namespace kelvo {

namespace {

struct TFormatBits {
    TPixelFormat format;
    int stored;  // as the surface stores a pixel
    int codec;   // as the PNG codec writes and reads it
};

// Where two formats share a bit count, the first one is what that count
// stands for: pf15bit for 16 stored bits, pf24bit for 24.
constexpr TFormatBits kFormatBits[] = {
    {pf1bit, 1, 1},    {pf4bit, 4, 4},    {pf8bit, 8, 8},     {pf15bit, 16, 15}, {pf16bit, 16, 16},
    {pf24bit, 24, 24}, {pf32bit, 32, 32}, {pfDevice, 24, 24}, {pfCustom, 0, 15},
};

const TFormatBits* RowOf(TPixelFormat format) {
    for (const TFormatBits& row : kFormatBits)
        if (row.format == format) return &row;
    return nullptr;
}

}  // namespace

int BitsPerStoredPixel(TPixelFormat format) {
    const TFormatBits* row = RowOf(format);
    return row ? row->stored : 0;
}

int CodecBitsPerPixel(TPixelFormat format) {
    const TFormatBits* row = RowOf(format);
    return row ? row->codec : 24;
}

TPixelFormat FormatForCodecBits(int bits) {
    for (const TFormatBits& row : kFormatBits)
        if (row.codec == bits) return row.format;
    return pf24bit;
}

TPixelFormat FormatForBmpBitCount(int bitCount) {
    // pfCustom's 0 stored bits say it is never stored, not that 0 bits load as it.
    for (const TFormatBits& row : kFormatBits)
        if (row.stored == bitCount && row.format != pfCustom) return row.format;
    return pf32bit;
}

std::optional<std::int64_t> RowStride(std::int64_t width, int bitsPerPixel) {
    if (width < 0 || bitsPerPixel < 0 || bitsPerPixel > 64) return std::nullopt;
    // width < 2^31 bytes × 8 keeps the product far inside 64 bits.
    if (width >= kPixelStoreLimit * 8) return std::nullopt;
    const std::int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    if (stride >= kPixelStoreLimit) return std::nullopt;
    return stride;
}

std::optional<std::int64_t> PixelStoreBytes(std::int64_t stride, std::int64_t height) {
    if (stride < 0 || height < 0 || stride >= kPixelStoreLimit || height >= kPixelStoreLimit)
        return std::nullopt;
    const std::int64_t bytes = stride * height;  // both below 2^31: no overflow
    if (bytes >= kPixelStoreLimit) return std::nullopt;
    return bytes;
}

}  // namespace kelvo
