// Local wall-clock time as a count of days, the form the batch timer uses.
#pragma once

namespace kelvo {

inline constexpr double SecsPerDay = 86400.0;

// Days since 1899-12-30 00:00 local time, to the millisecond.
double Now();

}  // namespace kelvo
