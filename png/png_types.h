// Records and events the PNG writer, reader and image object share.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "bitmap/pixel_format.h"
#include "platform/graphic.h"

namespace kelvo {

// The tIME record: year in host order, then month, day, hour, minute, second.
struct TPNGTime {
    std::uint16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
};

// cHRM values, each chromaticity × 100000.
struct TPNGChromaticities {
    std::uint32_t WhiteX = 0;
    std::uint32_t WhiteY = 0;
    std::uint32_t RedX = 0;
    std::uint32_t RedY = 0;
    std::uint32_t GreenX = 0;
    std::uint32_t GreenY = 0;
    std::uint32_t BlueX = 0;
    std::uint32_t BlueY = 0;
};

// The 4 data bytes of a gIFg chunk as they stand in the file.
using TPNGGIFControl = std::array<std::uint8_t, 4>;

// A keyed transform of one raw row (which it may change in place).
using TRowHookEvent = std::function<void(TObject* Sender, std::uint8_t* Row, std::int32_t RowBytes,
                                         std::int32_t RowIndex, const std::string& Key)>;

// Asks for the key of a keyed file; the handler may supply or change it.
using TKeyRequestEvent = std::function<void(TObject* Sender, std::string& Key)>;

// Row stride of a bitmap surface: whole bytes padded up to a multiple of 4.
constexpr std::int64_t AlignedRowBytes(std::int64_t width, std::int64_t bits) {
    return ((width * bits + 7) / 8 + 3) / 4 * 4;
}

// Bits per pixel the codec reads a bitmap's rows with: device-dependent
// pictures as 24-bit rows, custom layouts as 15-bit rows.
constexpr std::int32_t PixelFormatToBits(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
            return 15;
        case pf16bit:
            return 16;
        case pf32bit:
            return 32;
        case pfCustom:
            return 15;
        default:
            return 24;
    }
}

// The pixel format for a bit count: 1, 4, 8, 15, 16 and 32 have their own,
// anything else is 24-bit.
constexpr TPixelFormat BitsToPixelFormat(std::int32_t bits) {
    switch (bits) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 15:
            return pf15bit;
        case 16:
            return pf16bit;
        case 32:
            return pf32bit;
        default:
            return pf24bit;
    }
}

}  // namespace kelvo
