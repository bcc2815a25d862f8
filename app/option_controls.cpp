/*
 * Moves the option values between the settings file and the dialog's three radio groups and its
 * check box. TOptionSettings carries them to and from the file, and TConvertOptions carries them
 * to the encoder.
 */
#include "app/option_controls.h"

#include <QCheckBox>

#include "app/form2.h"
#include "app/radio_group.h"

namespace kelvo {

void LoadOptions(const TIniFile& ini, TForm2& dialog) {
    const TOptionSettings stored = ReadOptionSettings(ini);
    // SetItemIndex clamps the stored index, so a bad value selects the last item or no item
    // instead of failing.
    dialog.RadioGroupFilter->SetItemIndex(stored.Filter);
    dialog.RadioGroupCompressLevel->SetItemIndex(stored.CompressLevel);
    dialog.RadioGroupInterlace->SetItemIndex(stored.InterlaceType);
    dialog.CheckBoxAdjustTimeStamp->setChecked(stored.AdjustTimeStamp);
}

void SaveOptions(TIniFile& ini, const TForm2& dialog) {
    TOptionSettings shown;
    shown.Filter = dialog.RadioGroupFilter->ItemIndex();
    shown.CompressLevel = dialog.RadioGroupCompressLevel->ItemIndex();
    shown.InterlaceType = dialog.RadioGroupInterlace->ItemIndex();
    shown.AdjustTimeStamp = dialog.CheckBoxAdjustTimeStamp->isChecked();
    WriteOptionSettings(ini, shown);
}

// Reads the controls at each call, so a change made in the dialog later does not reach a snapshot
// already taken.
TConvertOptions OptionsSnapshot(const TForm2& dialog) {
    return OptionsFromItemIndexes(
        dialog.RadioGroupFilter->ItemIndex(), dialog.RadioGroupCompressLevel->ItemIndex(),
        dialog.RadioGroupInterlace->ItemIndex(), dialog.CheckBoxAdjustTimeStamp->isChecked());
}

}  // namespace kelvo
