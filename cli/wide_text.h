// UTF-8 and the UTF-16 that Windows takes at its boundary (Windows only).
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// Ill-formed input comes out with U+FFFD in place of what could not be read.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The length of the longest start of `bytes` that does not end inside a UTF-8
// sequence: text written in pieces may split a character, whose first bytes
// wait for the rest. An ill-formed byte counts as whole.
std::size_t WholeUtf8Length(std::string_view bytes);

}  // namespace kelvo
