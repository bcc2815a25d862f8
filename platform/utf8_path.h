// Paths as the program holds them, UTF-8 text, and as the standard library's
// file system calls take them. A narrow path would reach Windows through the
// ANSI code page and lose every character outside it; on Linux both are bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo {

std::filesystem::path PathFromUtf8(std::string_view text);
// With the system's separators, as the user sees the path.
std::string Utf8FromPath(const std::filesystem::path& path);
// With "/" everywhere, the same on every system (relative paths that are hashed).
std::string GenericUtf8FromPath(const std::filesystem::path& path);

}  // namespace kelvo
