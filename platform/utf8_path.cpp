/*
 * Converts between UTF-8 text held in std::string and std::filesystem::path by reinterpreting the
 * bytes as char8_t, so that the path's UTF-8 constructor and its u8string accessors do all of the
 * encoding.
 */
#include "platform/utf8_path.h"

namespace kelvo {

namespace {

std::string Bytes(const std::u8string& text) {
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size());
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return Bytes(path.u8string());
}

std::string GenericUtf8FromPath(const std::filesystem::path& path) {
    return Bytes(path.generic_u8string());
}

}  // namespace kelvo
