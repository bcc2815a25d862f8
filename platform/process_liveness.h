// Whether the process that left a file behind is still running, for files that
// carry their maker's process id in their name.
#pragma once

namespace kelvo {

unsigned ProcessId();
// True only when no process with that id runs now; a process of another user
// counts as running.
bool ProcessGone(unsigned pid);

}  // namespace kelvo
