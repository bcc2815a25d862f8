// The bytes of a --files-from list: a file, a pipe (`<(find ...)`) or standard
// input ("-"), read whole.
#pragma once

#include <string>

namespace kelvo {

// 0, or the system's error code (errno, or GetLastError) when it cannot be read.
int ReadListFile(const std::string& source, std::string& bytes);

}  // namespace kelvo
