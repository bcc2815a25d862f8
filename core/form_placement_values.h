// A window's placement as the settings file keeps it, its reading and writing
// in a section, and its fitting onto the primary screen.
#pragma once

#include <string_view>

#include "platform/ini_file.h"

namespace kelvo {

struct TFormPlacement {
    bool Maximized = false;
    // The normal (not maximized) frame.
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TFormPlacement&, const TFormPlacement&) = default;
};

// Writes "Maximized", "Top", "Left", "Width", "Height" in that order.
void WritePlacement(TIniFile& ini, std::string_view section, const TFormPlacement& placement);
// Each missing or unreadable value, and each no window can take (an edge
// beyond ±32767, a size outside 1 to 32767), keeps the one of `current`.
TFormPlacement ReadPlacement(const TIniFile& ini, std::string_view section,
                             const TFormPlacement& current);
// Moves the frame onto a screen of the given size; the size never changes, so a
// frame larger than the screen ends on its right or bottom edge.
void FitToScreen(TFormPlacement& placement, int screenWidth, int screenHeight);

}  // namespace kelvo
