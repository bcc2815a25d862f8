/*
 * Reads the system clock to the millisecond and turns its local wall-clock reading into a
 * fractional count of days.
 */
#include "platform/date_time.h"

#include <chrono>

#include "platform/calendar_time.h"

namespace kelvo {

double Now() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const auto seconds = time_point_cast<std::chrono::seconds>(now);
    std::tm local{};
    ToLocalTime(system_clock::to_time_t(seconds), local);
    // The local wall clock's own reading, so no UTC offset is needed.
    const long long localSeconds =
        DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) *
            86400 +
        local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    // The milliseconds cut off when whole seconds were taken are added back before dividing by a
    // day's 86,400,000; local noon on the epoch day gives 25569.5.
    const long long millis = localSeconds * 1000 + (now - seconds).count();
    constexpr double unixEpochDay = 25569.0;  // 1970-01-01 counted from 1899-12-30
    return unixEpochDay + static_cast<double>(millis) / (SecsPerDay * 1000.0);
}

}  // namespace kelvo
