// Which files a command line converts: bitmap file names as given, the bitmap
// files inside folders when recursing, and folders otherwise as files that will
// fail, as a folder dropped on the window does.
#pragma once

#include <string>
#include <vector>

namespace kelvo {

// In argument order; the files found in one folder in byte order of their paths.
std::vector<std::string> CollectFiles(const std::vector<std::string>& arguments, bool recursive);

}  // namespace kelvo
