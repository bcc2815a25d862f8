// Window placement memory for any form: saved to and loaded from a section of
// the settings file, and fitted onto the primary screen. Positions and sizes
// are those of the window without the window manager's frame, which on X11 is
// not known before the window is first shown; saving and loading use the same
// measure, so a window reopens exactly where it was.
#pragma once

#include <string>
#include <string_view>

#include "app/form_placement_values.h"

class QWidget;

namespace kelvo {

// The form's normal (not maximized) geometry and whether it is maximized.
TFormPlacement PlacementOf(const QWidget& form);

// Raises EIniFileException when the file cannot be written.
void SaveFormPlacement(const std::string& fileName, std::string_view section, QWidget& form);
void LoadFormPlacement(const std::string& fileName, std::string_view section, QWidget& form);
void FitFormToScreen(QWidget& form);

}  // namespace kelvo
