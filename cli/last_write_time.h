// A file's last-write time at the file system's full resolution, to tell which
// of two files is newer, and when the file itself last changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

struct TLastWrite {
    std::int64_t Nanoseconds = 0;  // since 1970-01-01 00:00 UTC
    // The status-change time (Windows: the change time): set by the system to
    // the moment of any write, rename or new time stamp, never to a time a
    // program asks for, so it tells when a PNG was written even where its
    // last-write time carries its bitmap's.
    std::int64_t ChangedNanoseconds = 0;
    bool Regular = false;  // a plain file, not a folder or device
};

// Nothing when the file cannot be looked at.
std::optional<TLastWrite> LastWriteTime(const std::string& path);

}  // namespace kelvo
