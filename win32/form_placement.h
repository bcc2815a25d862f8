// The main window's placement in the settings file: its frame (borders and
// title bar included) in screen coordinates, normal (not maximized) size, and
// whether it is maximized; fitted onto the primary screen when read.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/form_placement_values.h"

namespace kelvo {

TFormPlacement PlacementOf(HWND form);

// Raises EIniFileException when the file cannot be written.
void SaveFormPlacement(const std::string& fileName, std::string_view section, HWND form);

// The stored placement, each missing value taken from `current`, moved onto
// the primary screen.
TFormPlacement LoadFormPlacement(const std::string& fileName, std::string_view section,
                                 const TFormPlacement& current);

// Shows the form with that placement.
void ShowWithPlacement(HWND form, const TFormPlacement& placement);

}  // namespace kelvo
