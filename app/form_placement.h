// Window placement memory for any form: saved to and loaded from a section of
// the settings file, and fitted onto the primary screen. Positions and sizes
// are those of the window's frame, the window manager's decorations included
// (TWindowFrame), so that the title bar of a fitted window lies on the screen.
#pragma once

#include <string>
#include <string_view>

#include "core/form_placement_values.h"

class QWidget;

namespace kelvo {

// The form's normal (not maximized) frame and whether it is maximized.
TFormPlacement PlacementOf(QWidget& form);

// Raises EIniFileException when the file cannot be written.
void SaveFormPlacement(const std::string& fileName, std::string_view section, QWidget& form);
void LoadFormPlacement(const std::string& fileName, std::string_view section, QWidget& form);
void FitFormToScreen(QWidget& form);

}  // namespace kelvo
