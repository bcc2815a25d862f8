#include "platform/file_date.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

std::int32_t PackFileDate(const std::tm& local) {
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return -1;
    const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                               (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                               static_cast<std::uint32_t>(local.tm_mday);
    const std::uint32_t time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                               (static_cast<std::uint32_t>(local.tm_min) << 5) |
                               static_cast<std::uint32_t>(local.tm_sec / 2);
    return static_cast<std::int32_t>((date << 16) | time);
}

bool UnpackFileDate(std::int32_t stamp, std::tm& local) {
    const auto bits = static_cast<std::uint32_t>(stamp);
    const std::uint32_t date = bits >> 16;
    const std::uint32_t time = bits & 0xFFFF;
    const int month = static_cast<int>((date >> 5) & 0xF);
    const int day = static_cast<int>(date & 0x1F);
    const int hour = static_cast<int>(time >> 11);
    const int minute = static_cast<int>((time >> 5) & 0x3F);
    const int second = static_cast<int>(time & 0x1F) * 2;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    local = {};
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return true;
}

std::int32_t FileAge(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    std::tm local{};
    if (::localtime_r(&st.st_mtim.tv_sec, &local) == nullptr) return -1;
    return PackFileDate(local);
}

int FileSetDate(const std::string& path, std::int32_t stamp) {
    std::tm local{};
    if (!UnpackFileDate(stamp, local)) return EINVAL;
    const std::time_t when = std::mktime(&local);
    if (when == static_cast<std::time_t>(-1)) return EINVAL;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    const int result = ::futimens(fd, times) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace kelvo
