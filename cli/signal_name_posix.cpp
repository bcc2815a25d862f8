/*
 * Names a signal with glibc's sigabbrev_np prefixed by "SIG", or gives its number when it has
 * none.
 */
#include <cstring>

#include "cli/signal_name.h"

namespace kelvo {

std::string SignalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : std::to_string(signal);
}

std::string_view StopSignalList() {
    return "SIGINT、SIGTERM、SIGHUP";
}

}  // namespace kelvo
