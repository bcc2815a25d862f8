// What every system's stop handler shares (stop_signals.cpp): the first stop
// noted once, and the removal of the live temporary files.
#pragma once

namespace kelvo {

// True for the first stop of the process.
bool NoteFirstStop(int signal) noexcept;
// Removes each live temporary file with RemoveFileForStop.
void RemoveLiveTemporaries() noexcept;
// Each system's own removal, safe where its handler runs.
void RemoveFileForStop(const char* path) noexcept;
// Ends the process with `code` now, or when the last TStopHold ends: returns
// only in the second case.
void EndProcessForStop(int code) noexcept;
// Each system's own immediate end of the process.
[[noreturn]] void ExitForStop(int code) noexcept;

}  // namespace kelvo
