// File last-write times in the packed local date-and-time form: the date in the
// upper 16 bits (years since 1980, month, day), the time in the lower 16 bits
// (hour, minute, seconds halved), so odd seconds fall to the even one below.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace kelvo {

// -1 when `local` lies before 1980 or after 2107.
std::int32_t PackFileDate(const std::tm& local);
// False when the stamp holds no valid date and time.
bool UnpackFileDate(std::int32_t stamp, std::tm& local);

// The file's last-write time, or -1 when it is missing, a directory, or its
// time cannot be packed.
std::int32_t FileAge(const std::string& path);

// Sets only the last-write time (the access and creation times stay). Returns
// 0, or the system's error code; an invalid stamp gives EINVAL
// (ERROR_INVALID_PARAMETER on Windows).
int FileSetDate(const std::string& path, std::int32_t stamp);

}  // namespace kelvo
