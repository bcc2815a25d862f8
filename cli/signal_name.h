// The name a stop by signal is reported with ("SIGINT"), or its number when the
// system has no name for it.
#pragma once

#include <string>
#include <string_view>

namespace kelvo {

std::string SignalName(int signal);

// The stops a run answers, as --help lists them.
std::string_view StopSignalList();

}  // namespace kelvo
