// Paths between the tests' UTF-8 strings and std::filesystem, which on Windows
// would read a narrow string in the ANSI code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo::test {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kelvo::test
