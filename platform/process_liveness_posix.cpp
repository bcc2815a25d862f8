/*
 * Gets this process's id and tests whether another exists with signal 0.
 */
#include <cerrno>

#include <signal.h>
#include <unistd.h>

#include "platform/process_liveness.h"

namespace kelvo {

unsigned ProcessId() {
    return static_cast<unsigned>(::getpid());
}

bool ProcessGone(unsigned pid) {
    if (pid == 0 || pid > static_cast<unsigned>(__INT_MAX__)) return false;
    // Only ESRCH means gone; EPERM, another user's process, counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace kelvo
