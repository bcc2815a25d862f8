/*
 * Loads the options dialog's state from section "option" of the settings file and saves it back
 * there; a key that is read falls back to the default of its TSettingKey.
 */
#include "core/option_settings.h"

namespace kelvo {

TOptionSettings ReadOptionSettings(const TIniFile& ini) {
    using namespace settings;
    TOptionSettings options;
    options.Filter = ini.ReadInteger(OptionSection, Filter.Name, Filter.Default);
    options.CompressLevel =
        ini.ReadInteger(OptionSection, CompressLevel.Name, CompressLevel.Default);
    options.InterlaceType =
        ini.ReadInteger(OptionSection, InterlaceType.Name, InterlaceType.Default);
    // The key's int default of 1 becomes true, so an absent AdjustTimeStamp reads as checked.
    options.AdjustTimeStamp =
        ini.ReadBool(OptionSection, AdjustTimeStamp.Name, AdjustTimeStamp.Default != 0);
    return options;
}

void WriteOptionSettings(TIniFile& ini, const TOptionSettings& options) {
    using namespace settings;
    // Values are written as given, and nothing here holds them to the groups' item counts.
    ini.WriteInteger(OptionSection, Filter.Name, options.Filter);
    ini.WriteInteger(OptionSection, CompressLevel.Name, options.CompressLevel);
    ini.WriteBool(OptionSection, AdjustTimeStamp.Name, options.AdjustTimeStamp);
    ini.WriteInteger(OptionSection, InterlaceType.Name, options.InterlaceType);
}

}  // namespace kelvo
