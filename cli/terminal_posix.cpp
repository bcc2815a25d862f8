/*
 * Answers each question with isatty on the standard descriptor; both error questions ask alike
 * here.
 */
#include <unistd.h>

#include "cli/terminal.h"

namespace kelvo {

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool StandardOutputShowsOnTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorShowsOnTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace kelvo
