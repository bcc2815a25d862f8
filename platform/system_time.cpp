#include "platform/system_time.h"

#include <ctime>

namespace kelvo {

TSystemTime GetSystemTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    TSystemTime t;
    t.wYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
    t.wMonth = static_cast<std::uint16_t>(utc.tm_mon + 1);
    t.wDayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
    t.wDay = static_cast<std::uint16_t>(utc.tm_mday);
    t.wHour = static_cast<std::uint16_t>(utc.tm_hour);
    t.wMinute = static_cast<std::uint16_t>(utc.tm_min);
    t.wSecond = static_cast<std::uint16_t>(utc.tm_sec);
    t.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return t;
}

}  // namespace kelvo
