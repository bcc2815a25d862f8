#include "core/form_placement_values.h"

#include <algorithm>
#include <cstdint>

#include "core/option_settings.h"

namespace kelvo {

namespace {

// Window systems keep a window's edges and size in 16 bits (X11 on the wire);
// anything outside cannot be shown and is no placement of ours.
constexpr int kMaxCoordinate = 32767;

int Position(const TIniFile& ini, std::string_view section, std::string_view key, int current) {
    const int value = ini.ReadInteger(section, key, current);
    return value >= -kMaxCoordinate - 1 && value <= kMaxCoordinate ? value : current;
}

int Size(const TIniFile& ini, std::string_view section, std::string_view key, int current) {
    const int value = ini.ReadInteger(section, key, current);
    return value >= 1 && value <= kMaxCoordinate ? value : current;
}

// Where an edge lands when the frame must end on the screen's far edge or
// start on its near one; wide arithmetic, so any int is safe.
int FitEdge(int edge, int size, int screenSize) {
    const std::int64_t farthest = std::int64_t{screenSize} - size;
    std::int64_t fitted = edge;
    if (fitted > farthest) {
        fitted = farthest;
    } else if (fitted < 0) {
        fitted = 0;
    }
    return static_cast<int>(std::clamp<std::int64_t>(fitted, INT32_MIN, INT32_MAX));
}

}  // namespace

void WritePlacement(TIniFile& ini, std::string_view section, const TFormPlacement& placement) {
    ini.WriteBool(section, settings::Maximized, placement.Maximized);
    ini.WriteInteger(section, settings::Top, placement.Top);
    ini.WriteInteger(section, settings::Left, placement.Left);
    ini.WriteInteger(section, settings::Width, placement.Width);
    ini.WriteInteger(section, settings::Height, placement.Height);
}

TFormPlacement ReadPlacement(const TIniFile& ini, std::string_view section,
                             const TFormPlacement& current) {
    TFormPlacement placement = current;
    placement.Top = Position(ini, section, settings::Top, current.Top);
    placement.Left = Position(ini, section, settings::Left, current.Left);
    placement.Width = Size(ini, section, settings::Width, current.Width);
    placement.Height = Size(ini, section, settings::Height, current.Height);
    // A stored false leaves a maximized form maximized.
    if (ini.ReadBool(section, settings::Maximized, current.Maximized)) placement.Maximized = true;
    return placement;
}

void FitToScreen(TFormPlacement& placement, int screenWidth, int screenHeight) {
    placement.Left = FitEdge(placement.Left, placement.Width, screenWidth);
    placement.Top = FitEdge(placement.Top, placement.Height, screenHeight);
}

}  // namespace kelvo
