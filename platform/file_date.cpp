/*
 * Packs local calendar fields into the 32-bit stamp and unpacks a stamp back into them, checking
 * ranges each way.
 */
#include "platform/file_date.h"

namespace kelvo {

std::int32_t PackFileDate(const std::tm& local) {
    const int year = local.tm_year + 1900;
    // The year takes 7 bits counted from 1980, so only 1980 to 2107 fit.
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
    // A seconds field of 30 would give 60 and fails here, as does a zero month or day.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    local = {};
    // tm_year counts from 1900, so 80 is added to the years since 1980.
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value leaves daylight saving for mktime to work out.
    local.tm_isdst = -1;
    return true;
}

}  // namespace kelvo
