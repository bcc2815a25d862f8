// The name a stop by signal is reported with ("SIGINT"), or its number when the
// system has no name for it.
#pragma once

#include <string>

namespace kelvo {

std::string SignalName(int signal);

}  // namespace kelvo
