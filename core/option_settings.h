// The settings file's keys with their defaults, and the options dialog's state
// as it is read from and written to section "option".
#pragma once

#include <string_view>

#include "platform/ini_file.h"

namespace kelvo {

struct TSettingKey {
    std::string_view Name;
    int Default;
};

namespace settings {
inline constexpr std::string_view OptionSection = "option";
inline constexpr TSettingKey Filter{"Filter", 0};
inline constexpr TSettingKey CompressLevel{"CompressLevel", 2};
inline constexpr TSettingKey InterlaceType{"InterlaceType", 0};
inline constexpr TSettingKey AdjustTimeStamp{"AdjustTimeStamp", 1};

inline constexpr std::string_view DesktopSection = "desktop";
// The placement keys default to the form's current values.
inline constexpr std::string_view Maximized = "Maximized";
inline constexpr std::string_view Top = "Top";
inline constexpr std::string_view Left = "Left";
inline constexpr std::string_view Width = "Width";
inline constexpr std::string_view Height = "Height";
}  // namespace settings

// Item indexes of the dialog's groups and the check box's state.
struct TOptionSettings {
    int Filter = settings::Filter.Default;
    int CompressLevel = settings::CompressLevel.Default;
    int InterlaceType = settings::InterlaceType.Default;
    bool AdjustTimeStamp = settings::AdjustTimeStamp.Default != 0;
    friend bool operator==(const TOptionSettings&, const TOptionSettings&) = default;
};

// Reads "Filter", "CompressLevel", "InterlaceType", "AdjustTimeStamp"; never fails.
TOptionSettings ReadOptionSettings(const TIniFile& ini);
// Writes "Filter", "CompressLevel", "AdjustTimeStamp", "InterlaceType" in that
// order; a failed write raises EIniFileException and the later keys are not written.
void WriteOptionSettings(TIniFile& ini, const TOptionSettings& options);

}  // namespace kelvo
