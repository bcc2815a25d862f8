/*
 * Reads a file's modification time and status-change time through stat, in nanoseconds, and
 * whether it is a regular file. A failing stat gives nothing.
 */
#include <sys/stat.h>

#include "cli/last_write_time.h"

namespace kelvo {

namespace {

std::int64_t Nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::optional<TLastWrite> LastWriteTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return TLastWrite{Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim),
                      S_ISREG(status.st_mode)};
}

}  // namespace kelvo
