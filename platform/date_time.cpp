#include "platform/date_time.h"

#include <ctime>

namespace kelvo {

double Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    constexpr double unixEpochDay = 25569.0;  // 1970-01-01 counted from 1899-12-30
    const long long localSeconds = static_cast<long long>(now.tv_sec) + local.tm_gmtoff;
    const long long millis = localSeconds * 1000 + now.tv_nsec / 1000000;
    return unixEpochDay + static_cast<double>(millis) / (SecsPerDay * 1000.0);
}

}  // namespace kelvo
