#include "cli/up_to_date.h"

#include <ctime>
#include <optional>

#include "cli/last_write_time.h"
#include "platform/file_date.h"

namespace kelvo {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// The last-write time the PNG gets when it takes over the bitmap's stamp.
std::optional<std::int64_t> StampTakenOver(const std::string& bitmap) {
    std::tm local{};
    if (!UnpackFileDate(FileAge(bitmap), local)) return std::nullopt;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::int64_t{seconds} * kNanosecondsPerSecond;
}

}  // namespace

bool PngUpToDate(const std::string& bitmap, const std::string& png) {
    const std::optional<TLastWrite> source = LastWriteTime(bitmap);
    const std::optional<TLastWrite> dest = LastWriteTime(png);
    if (!source || !dest || !dest->Regular) return false;
    const std::optional<std::int64_t> stamp = StampTakenOver(bitmap);
    if (!stamp || dest->Nanoseconds != *stamp) return dest->Nanoseconds > source->Nanoseconds;
    // FAT and exFAT keep no status-change time and report the last-write time
    // in its place: there the stamp is all there is to go by.
    if (dest->ChangedNanoseconds == dest->Nanoseconds) return true;
    return dest->ChangedNanoseconds > source->Nanoseconds;
}

}  // namespace kelvo
