// The encoder options of one batch, taken from the options dialog's item
// indexes when the drop arrives.
#pragma once

#include <cstdint>

#include "png/compress_engine.h"

namespace kelvo {

struct TConvertOptions {
    std::uint8_t Filter = 0;         // 0 adaptive, 1 None, 2 Sub, 3 Up, 4 Avg, 5 Paeth
    std::int32_t CompressLevel = 9;  // zlib level: 1, -1 (zlib's default) or 9
    std::uint8_t InterlaceType = 0;  // 0 none, 1 Adam7
    bool AdjustTimeStamp = true;
    TCompressEngine CompressEngine = TCompressEngine::Fast;
    friend bool operator==(const TConvertOptions&, const TConvertOptions&) = default;
};

// A group without a selection (-1) counts as its default item.
TConvertOptions OptionsFromItemIndexes(int filterIndex, int compressLevelIndex, int interlaceIndex,
                                       bool adjustTimeStamp);

}  // namespace kelvo
