// Where the settings file lives. A copy whose folder the user can write (the
// build tree, a portable copy) keeps it beside the executable with the
// executable's name and ".ini"; an installed copy keeps it in the user's
// configuration folder as kelvo/kelvo.ini. Reading and writing use the same file.
#pragma once

#include <string>

namespace kelvo {

// What the choice depends on, gathered apart so that the choice can be tried
// with any facts, whoever runs it.
struct TSettingsPlaceFacts {
    std::string ExecutablePath;
    bool ExecutableFolderWritable = false;
    // $XDG_CONFIG_HOME, or ~/.config.
    std::string ConfigHome;
};

// Programs under /usr belong to the system's packages, so their folder is never
// used even when the user (root) could write it.
std::string SettingsFileName(const TSettingsPlaceFacts& facts);

// $XDG_CONFIG_HOME when it is an absolute path, else `home`/.config; null or
// empty arguments stand for unset variables.
std::string ConfigHomeFrom(const char* xdgConfigHome, const char* home);

// The facts of this process: its effective user's access to the folder, the
// environment (the password database when HOME is unset).
TSettingsPlaceFacts ProbeSettingsPlace(const std::string& executablePath);

std::string LocateSettingsFile(const std::string& executablePath);

// Creates the missing folders above the settings file (private to the user, as
// configuration folders are). Failures are left to the write that follows,
// which reports the file it could not write.
void CreateSettingsFolder(const std::string& settingsFileName);

}  // namespace kelvo
