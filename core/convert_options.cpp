#include "core/convert_options.h"

#include "core/option_settings.h"

namespace kelvo {

TConvertOptions OptionsFromItemIndexes(int filterIndex, int compressLevelIndex, int interlaceIndex,
                                       bool adjustTimeStamp) {
    const auto orDefault = [](int index, const TSettingKey& key) {
        return index < 0 ? key.Default : index;
    };
    static constexpr std::int32_t levels[] = {1, -1, 9};
    const int level = orDefault(compressLevelIndex, settings::CompressLevel);
    TConvertOptions options;
    options.Filter = static_cast<std::uint8_t>(orDefault(filterIndex, settings::Filter));
    options.CompressLevel = levels[level < 3 ? level : 2];
    options.InterlaceType =
        static_cast<std::uint8_t>(orDefault(interlaceIndex, settings::InterlaceType));
    options.AdjustTimeStamp = adjustTimeStamp;
    return options;
}

}  // namespace kelvo
