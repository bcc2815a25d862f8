// What kelvo-convert prints for --help and --version.
#pragma once

#include <string_view>

namespace kelvo {

std::string_view HelpText();
std::string_view VersionText();

}  // namespace kelvo
