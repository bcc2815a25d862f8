// The characters that end a folder's part of a path on this system.
#pragma once

#include <string_view>

namespace kelvo {

#ifdef _WIN32
// Either slash, and the colon after a drive letter ("C:name").
inline constexpr std::string_view kPathDelimiters = "\\/:";
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr std::string_view kPathDelimiters = "/";
inline constexpr char kPathDelimiter = '/';
#endif

// Where the name part of `path` starts: after its last delimiter, else 0.
inline std::size_t NameStart(std::string_view path) {
    const auto delimiter = path.find_last_of(kPathDelimiters);
    return delimiter == std::string_view::npos ? 0 : delimiter + 1;
}

}  // namespace kelvo
