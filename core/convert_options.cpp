/*
 * Turns the options dialog's item indexes into the encoder options of one batch, and replaces each
 * negative index with its setting's default.
 */
#include "core/convert_options.h"

#include <iterator>

#include "core/option_settings.h"

namespace kelvo {

TConvertOptions OptionsFromItemIndexes(int filterIndex, int compressLevelIndex, int interlaceIndex,
                                       bool adjustTimeStamp) {
    const auto orDefault = [](int index, const TSettingKey& key) {
        return index < 0 ? key.Default : index;
    };
    const int level = orDefault(compressLevelIndex, settings::CompressLevel);
    TConvertOptions options;
    options.Filter = static_cast<std::uint8_t>(orDefault(filterIndex, settings::Filter));
    constexpr int last = static_cast<int>(std::size(kCompressLevels)) - 1;
    // An index past the last entry takes the last one. For example, -1 becomes default 2 and gives
    // kCompressLevels[2].Level 9, and 7 is also held to 2.
    options.CompressLevel = kCompressLevels[level < last ? level : last].Level;
    options.InterlaceType =
        static_cast<std::uint8_t>(orDefault(interlaceIndex, settings::InterlaceType));
    options.AdjustTimeStamp = adjustTimeStamp;
    return options;
}

}  // namespace kelvo
