// The output folder and the folders below it, made as each PNG needs them.
#pragma once

#include <string>

namespace kelvo {

// Makes `folder` and the folders above it that are missing; 0 when it is
// there, else the system's error code (errno, or GetLastError).
int MakeFolders(const std::string& folder);

}  // namespace kelvo
