// The encoder options of one batch, taken from the options dialog's item
// indexes when the drop arrives.
#pragma once

#include <cstdint>
#include <string_view>

#include "png/compress_engine.h"

namespace kelvo {

// The compression levels offered, in the options dialog's item order: the name
// the command line gives each and the zlib level it stands for.
struct TCompressLevelItem {
    std::string_view Name;
    std::int32_t Level;
};
inline constexpr TCompressLevelItem kCompressLevels[] = {
    {"speed", 1}, {"standard", -1}, {"best", 9}};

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
