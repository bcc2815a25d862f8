// Records and events the PNG writer, reader and image object share.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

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

}  // namespace kelvo
