// File-name pieces the program works with: the extension of a path's name part,
// the bitmap-file test, and a path with its extension replaced.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// From the last "." of the name part (after the last "/", on Windows also
// "\\" or a drive's ":"), dot included;
// empty when the name part has none.
std::string_view ExtractFileExt(std::string_view path);

// `path` with its extension replaced by `ext`, or with `ext` appended.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// True when the extension is ".BMP" in any letter case.
bool IsBitmapFileName(std::string_view path);

}  // namespace kelvo
