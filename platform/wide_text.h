// Text at the Windows system boundary: UTF-8 inside the program, UTF-16 for the
// W functions. Only built for Windows.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// Empty when `text` is not valid UTF-8, so that a damaged name never reaches
// the system as some other name.
std::wstring Utf8ToWide(std::string_view text);
// For text to be shown, never for a name: invalid bytes become U+FFFD.
std::wstring Utf8ToWideReplacing(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// `path` as the W file functions take it. A path whose full form is too long
// for the classic limit (a relative one by the current folder's length) gets
// that full form with the "\\?\" prefix, which also turns "/" into "\" (the
// system no longer does once the prefix is there) and drops "." parts.
std::wstring SystemPath(std::string_view path);

}  // namespace kelvo
