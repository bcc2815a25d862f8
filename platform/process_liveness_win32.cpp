#include <windows.h>

#include "platform/process_liveness.h"
#include "platform/win32_handle.h"

namespace kelvo {

unsigned ProcessId() {
    return ::GetCurrentProcessId();
}

bool ProcessGone(unsigned pid) {
    const TOwnedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    // Another user's process is there but may not be opened.
    if (!process.Valid()) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

}  // namespace kelvo
