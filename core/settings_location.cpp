/*
 * Picks the settings file from the facts probed for this process.
 */
#include "core/settings_location.h"

namespace kelvo {

std::string LocateSettingsFile(const std::string& executablePath) {
    return SettingsFileName(ProbeSettingsPlace(executablePath));
}

}  // namespace kelvo
