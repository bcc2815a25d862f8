#include <windows.h>

#include "cli/terminal.h"

namespace kelvo {

namespace {

bool IsConsole(DWORD stream) {
    const HANDLE handle = ::GetStdHandle(stream);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

// A console, and one that takes the escape sequence the progress line clears
// itself with; a console too old for that gets no progress line by default.
bool StandardErrorIsTerminal() {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (error == INVALID_HANDLE_VALUE || !::GetConsoleMode(error, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    return ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StandardOutputShowsOnTerminal() {
    return IsConsole(STD_OUTPUT_HANDLE);
}

bool StandardErrorShowsOnTerminal() {
    return IsConsole(STD_ERROR_HANDLE);
}

}  // namespace kelvo
