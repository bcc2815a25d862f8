#include "bitmap/pixel_format.h"

namespace kelvo {

int BitsPerStoredPixel(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
        case pf16bit:
            return 16;
        case pfDevice:
        case pf24bit:
            return 24;
        case pf32bit:
            return 32;
        case pfCustom:
            return 0;
    }
    return 0;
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
