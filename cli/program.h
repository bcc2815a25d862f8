// kelvo-convert: converts bitmap files to PNG files from the command line, with
// the program's own conversion, options and log lines. Each system's entry
// point hands it the arguments as UTF-8 text and takes its exit status.
#pragma once

#include <span>
#include <string_view>

namespace kelvo {

// The arguments after the program's name; writes to std::cout and std::cerr.
int KelvoConvert(std::span<const std::string_view> args);

}  // namespace kelvo
