// The files named on the program's command line (what "Open With" and a drop on
// the launcher hand over), as full paths that a batch takes like dropped ones.
// Names are byte strings, taken from argv unchanged, whatever their encoding;
// on Windows UTF-8, from the UTF-16 command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// `path` when it is absolute, else taken from `folder`; "." parts and doubled
// slashes are dropped, ".." parts kept (a symbolic link may lie before them).
// An empty `folder` (the current one could not be told) leaves a relative
// `path` as it is. On Windows both slashes separate and the backslash joins; a
// path from the root of a drive (backslash first) takes the drive of `folder`,
// and one relative to a drive ("D:a.bmp") its folder when `folder` lies on
// that drive, else the drive's root.
std::string AbsoluteFileName(std::string_view path, std::string_view folder);

// argv[1] to argv[argc - 1], each made absolute from `folder`.
std::vector<std::string> CommandLineFiles(int argc, const char* const* argv,
                                          std::string_view folder);

// The process's current folder; empty when it cannot be told.
std::string CurrentFolder();

#ifdef _WIN32
// The process's arguments, the program's name first, as UTF-8: what argv
// holds elsewhere.
std::vector<std::string> ProcessArguments();
#endif

}  // namespace kelvo
