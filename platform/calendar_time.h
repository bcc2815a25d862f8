// Breaking a point in time down into calendar fields, local or UTC, the one
// way every system offers.
#pragma once

#include <ctime>

namespace kelvo {

// False when the time cannot be broken down.
bool ToLocalTime(std::time_t when, std::tm& local);
bool ToUtcTime(std::time_t when, std::tm& utc);

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, unsigned month, unsigned day);

}  // namespace kelvo
