#include <windows.h>

#include <csignal>

#include "platform/stop_handling.h"
#include "platform/stop_signals.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

// Once a console closes, the system ends the process a few seconds after the
// handler is called; most of that time is left to the run to stop by itself.
constexpr DWORD kClosingGraceMs = 3500;

// Called on a thread of its own that the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    int signal = 0;
    switch (event) {
        case CTRL_C_EVENT:
            signal = SIGINT;
            break;
        case CTRL_BREAK_EVENT:
            signal = SIGBREAK;
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            signal = SIGTERM;
            break;
        default:
            return FALSE;
    }
    const bool first = NoteFirstStop(signal);
    if (first && signal != SIGTERM) return TRUE;
    if (first) ::Sleep(kClosingGraceMs);
    RemoveLiveTemporaries();
    EndProcessForStop(128 + signal);
    // A rewrite in place is under way and ends the process when it is done;
    // returning would let the system end it now.
    ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

// Nothing to keep: handlers are added to and removed from the system's list.
struct TStopSignals::TPrevious {};

void RemoveFileForStop(const char* path) noexcept {
    try {
        ::DeleteFileW(SystemPath(path).c_str());
    } catch (...) {
        // Out of memory for the name: the file stays, the process still ends.
    }
}

void ExitForStop(int code) noexcept {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    // TerminateProcess does not return for the calling process.
    ::ExitProcess(static_cast<UINT>(code));
}

TStopSignals::TStopSignals() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TStopSignals::~TStopSignals() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

}  // namespace kelvo
