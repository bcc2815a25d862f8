#include <sys/stat.h>

#include "cli/last_write_time.h"

namespace kelvo {

std::optional<TLastWrite> LastWriteTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return TLastWrite{std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec,
                      S_ISREG(status.st_mode)};
}

}  // namespace kelvo
