// Section "option" of the settings file read into the options dialog's
// controls and written from them.
#pragma once

#include "core/convert_options.h"
#include "core/option_settings.h"

namespace kelvo {

class TForm2;

// Puts "Filter", "CompressLevel", "InterlaceType", "AdjustTimeStamp" into the
// controls, in that order; stored item indexes are clamped by the groups.
void LoadOptions(const TIniFile& ini, TForm2& dialog);
// Raises EIniFileException when the file cannot be written.
void SaveOptions(TIniFile& ini, const TForm2& dialog);

// The encoder options that the controls show now.
TConvertOptions OptionsSnapshot(const TForm2& dialog);

}  // namespace kelvo
