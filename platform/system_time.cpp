/*
 * Reads the system clock once and breaks it into UTC calendar fields plus milliseconds, with the
 * year and month shifted from the C library's counts.
 */
#include "platform/system_time.h"

#include <chrono>

#include "platform/calendar_time.h"

namespace kelvo {

TSystemTime GetSystemTime() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const auto seconds = time_point_cast<std::chrono::seconds>(now);
    std::tm utc{};
    ToUtcTime(system_clock::to_time_t(seconds), utc);
    TSystemTime t;
    t.wYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
    t.wMonth = static_cast<std::uint16_t>(utc.tm_mon + 1);
    t.wDayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
    t.wDay = static_cast<std::uint16_t>(utc.tm_mday);
    t.wHour = static_cast<std::uint16_t>(utc.tm_hour);
    t.wMinute = static_cast<std::uint16_t>(utc.tm_min);
    t.wSecond = static_cast<std::uint16_t>(utc.tm_sec);
    // The milliseconds are what truncating to whole seconds dropped, 0 to 999; at 12:00:05.347 the
    // seconds point is 12:00:05 and this gives 347.
    t.wMilliseconds = static_cast<std::uint16_t>((now - seconds).count());
    return t;
}

}  // namespace kelvo
