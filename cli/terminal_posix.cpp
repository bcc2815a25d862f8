#include <unistd.h>

#include "cli/terminal.h"

namespace kelvo {

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace kelvo
