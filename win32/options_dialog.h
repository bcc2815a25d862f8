// TForm2: the options dialog. Between showings it keeps the choices its
// controls showed last, OK or not, and the batches take their options from
// them; the settings file is read into it and written from it by the main window.
#pragma once

#include <windows.h>

#include <memory>

#include "core/convert_options.h"
#include "core/option_settings.h"

namespace kelvo {

class TForm2 {
public:
    TForm2();
    ~TForm2();
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    // Stored item indexes are clamped as the radio groups clamp them.
    void SetChoices(const TOptionSettings& choices);
    const TOptionSettings& Choices() const { return choices_; }
    // The encoder options the controls show now.
    TConvertOptions OptionsSnapshot() const;

    // Modal over `owner`, centred on its screen; true when closed with OK. The
    // choices are those the controls showed when it closed, either way.
    bool ShowModal(HWND owner);

private:
    class TWindow;
    TOptionSettings choices_;
};

}  // namespace kelvo
