#include <csignal>

#include "cli/signal_name.h"

namespace kelvo {

// The C runtime's numbers that console stop events arrive as; Windows has no
// table of their names.
std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGBREAK:
            return "SIGBREAK";
        default:
            return std::to_string(signal);
    }
}

std::string_view StopSignalList() {
    return "Ctrl+C で SIGINT、Ctrl+Break で SIGBREAK、コンソールを閉じて SIGTERM";
}

}  // namespace kelvo
