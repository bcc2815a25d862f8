/*
 * Reads and sets a file's last-write time as a packed stamp through stat and futimens.
 */
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/calendar_time.h"
#include "platform/file_date.h"

namespace kelvo {

std::int32_t FileAge(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    std::tm local{};
    if (!ToLocalTime(st.st_mtim.tv_sec, local)) return -1;
    return PackFileDate(local);
}

int FileSetDate(const std::string& path, std::int32_t stamp) {
    std::tm local{};
    if (!UnpackFileDate(stamp, local)) return EINVAL;
    const std::time_t when = std::mktime(&local);
    // mktime gives -1 when the local time cannot be represented.
    if (when == static_cast<std::time_t>(-1)) return EINVAL;
    // Opening non-blocking keeps a pipe at the name from holding the call.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    // UTIME_OMIT leaves the access time alone; the write time gets whole seconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    const int result = ::futimens(fd, times) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace kelvo
