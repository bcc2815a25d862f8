// One key for the paths that name one file, so that two names of it are found
// alike without touching the disk: "." and ".." parts resolved lexically, and
// on Windows, whose file names are case-blind, letters in one case.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

// `path` is UTF-8; the key is only for comparing, never for opening.
std::string PathIdentity(std::string_view path);

}  // namespace kelvo
