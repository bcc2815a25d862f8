#include "core/form_placement_values.h"

#include "core/option_settings.h"

namespace kelvo {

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
    placement.Top = ini.ReadInteger(section, settings::Top, current.Top);
    placement.Left = ini.ReadInteger(section, settings::Left, current.Left);
    placement.Width = ini.ReadInteger(section, settings::Width, current.Width);
    placement.Height = ini.ReadInteger(section, settings::Height, current.Height);
    // A stored false leaves a maximized form maximized.
    if (ini.ReadBool(section, settings::Maximized, current.Maximized)) placement.Maximized = true;
    return placement;
}

void FitToScreen(TFormPlacement& placement, int screenWidth, int screenHeight) {
    if (placement.Left > screenWidth - placement.Width) {
        placement.Left = screenWidth - placement.Width;
    } else if (placement.Left < 0) {
        placement.Left = 0;
    }
    if (placement.Top > screenHeight - placement.Height) {
        placement.Top = screenHeight - placement.Height;
    } else if (placement.Top < 0) {
        placement.Top = 0;
    }
}

}  // namespace kelvo
