#include "cli/up_to_date.h"

#include <ctime>

#include <sys/stat.h>

#include "platform/file_date.h"

namespace kelvo {

namespace {

bool NotBefore(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// The last-write time the PNG gets when it takes over the bitmap's stamp.
bool StampTakenOver(const std::string& bitmap, timespec& when) {
    std::tm local{};
    if (!UnpackFileDate(FileAge(bitmap), local)) return false;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    when = {seconds, 0};
    return true;
}

}  // namespace

bool PngUpToDate(const std::string& bitmap, const std::string& png) {
    struct stat source {
    }, dest{};
    if (::stat(bitmap.c_str(), &source) != 0 || ::stat(png.c_str(), &dest) != 0) return false;
    if (!S_ISREG(dest.st_mode)) return false;
    if (NotBefore(dest.st_mtim, source.st_mtim)) return true;
    timespec stamp{};
    return StampTakenOver(bitmap, stamp) && dest.st_mtim.tv_sec == stamp.tv_sec &&
           dest.st_mtim.tv_nsec == 0;
}

}  // namespace kelvo
