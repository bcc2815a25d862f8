// The reason a failure line gives for a system error: a short Japanese text for
// what users meet most, the system's own text otherwise.
#pragma once

#include <string>

namespace kelvo {

// `error` is the system's error code (errno, or GetLastError on Windows) or
// kNotRegularFile or kForeignLink.
std::string SystemErrorText(int error);

}  // namespace kelvo
