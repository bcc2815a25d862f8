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

}  // namespace kelvo
