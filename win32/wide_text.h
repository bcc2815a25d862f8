// Text at the system boundary: the window system speaks UTF-16, the program
// UTF-8 inside, file names included.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// Unpaired surrogates and invalid bytes become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace kelvo
