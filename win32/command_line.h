// What the program was started with, as UTF-8: its own path, and the files
// named on its command line (what "Open with" and "Send to" hand over), made
// full names as dropped ones are.
#pragma once

#include <string>
#include <vector>

namespace kelvo {

std::string ExecutablePath();
std::vector<std::string> CommandLineFileNames();

}  // namespace kelvo
