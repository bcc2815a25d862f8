// A UTF-8 name as the standard library's file calls take it, for the support
// libraries that link nothing of the project's own (platform has the same as
// PathFromUtf8). A narrow name would reach Windows through its ANSI code page.
#pragma once

#include <filesystem>
#include <string_view>

namespace kelvo::test {

inline std::filesystem::path Utf8FilePath(std::string_view utf8) {
    return std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
}

}  // namespace kelvo::test
