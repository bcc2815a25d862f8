/*
 * Wraps each system's reentrant time breakdown and counts days from the Unix epoch to a calendar
 * date.
 */
#include "platform/calendar_time.h"

namespace kelvo {

bool ToLocalTime(std::time_t when, std::tm& local) {
#ifdef _WIN32
    // Windows takes the arguments the other way round and returns 0 on success; the POSIX call
    // returns a non-null pointer.
    return ::localtime_s(&local, &when) == 0;
#else
    return ::localtime_r(&when, &local) != nullptr;
#endif
}

bool ToUtcTime(std::time_t when, std::tm& utc) {
#ifdef _WIN32
    return ::gmtime_s(&utc, &when) == 0;
#else
    return ::gmtime_r(&when, &utc) != nullptr;
#endif
}

// Howard Hinnant's days_from_civil: eras of 400 years, March-based years.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
    // Traced for the epoch day (1970, 1, 1): year becomes 1969, era 4, yearOfEra 369, dayOfYear
    // 306, dayOfEra 135080, and 4*146097+135080 less 719468 gives 0.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

}  // namespace kelvo
