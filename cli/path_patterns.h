// Names with wildcards on the command line. A Unix shell expands "*.bmp" before
// the program starts; cmd.exe and PowerShell hand it over as it stands, so on
// Windows the program expands it itself, the way the shell would have.
#pragma once

#include <string>
#include <vector>

namespace kelvo {

// Each name whose last part holds "*" or "?" becomes the names in its folder
// that match, sorted; a pattern that matches nothing stays as it is, so that
// the run reports it. Other names pass unchanged (on Linux, all of them).
std::vector<std::string> ExpandPathPatterns(const std::vector<std::string>& names);

}  // namespace kelvo
