// A file's last-write time at the file system's full resolution, to tell which
// of two files is newer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

struct TLastWrite {
    std::int64_t Nanoseconds = 0;  // since 1970-01-01 00:00 UTC
    bool Regular = false;          // a plain file, not a folder or device
};

// Nothing when the file cannot be looked at.
std::optional<TLastWrite> LastWriteTime(const std::string& path);

}  // namespace kelvo
