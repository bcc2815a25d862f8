// Where the settings file lives. A copy whose folder the user can write (the
// build tree, a portable copy) keeps it beside the executable with the
// executable's name and ".ini"; an installed copy keeps it in the user's
// configuration folder as kelvo/kelvo.ini (on Windows %APPDATA%\Kelvo\kelvo.ini).
// Reading and writing use the same file.
#pragma once

#include <string>

namespace kelvo {

// What the choice depends on, gathered apart so that the choice can be tried
// with any facts, whoever runs it.
struct TSettingsPlaceFacts {
    std::string ExecutablePath;
    bool ExecutableFolderWritable = false;
    // $XDG_CONFIG_HOME, or ~/.config; on Windows %APPDATA%.
    std::string ConfigHome;
};

// Programs under /usr belong to the system's packages, so their folder is never
// used even when the user (root) could write it.
std::string SettingsFileName(const TSettingsPlaceFacts& facts);

#ifndef _WIN32
// $XDG_CONFIG_HOME when it is an absolute path, else `home`/.config; null or
// empty arguments stand for unset variables.
std::string ConfigHomeFrom(const char* xdgConfigHome, const char* home);
#endif

// The facts of this process: its effective user's access to the folder, the
// environment (the password database when HOME is unset; on Windows the
// roaming application data folder when APPDATA is unset). On Windows the
// folder counts as writable when a file can be made in it.
TSettingsPlaceFacts ProbeSettingsPlace(const std::string& executablePath);

// The running program's own file, empty when it cannot be told.
std::string ExecutableFileName();

std::string LocateSettingsFile(const std::string& executablePath);

// Creates the missing folders above the settings file (private to the user, as
// configuration folders are; on Windows with the security they inherit). Failures are left to the
// write that follows, which reports the file it could not write.
void CreateSettingsFolder(const std::string& settingsFileName);

}  // namespace kelvo
