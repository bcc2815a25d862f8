// Why a long name was refused. Windows and Wine report a part of a path longer
// than the file system takes as a missing file or folder, or as an invalid
// name, which would send the user looking for the wrong fault.
#pragma once

#include <string>

namespace kelvo {

// `error` as it is, or ERROR_FILENAME_EXCED_RANGE when `path` has a part of
// more than 255 characters and `error` is one such a part brings.
unsigned long NameLengthError(const std::wstring& path, unsigned long error);

}  // namespace kelvo
