#include "core/file_names.h"

#include "platform/path_delimiters.h"

namespace kelvo {

std::string_view ExtractFileExt(std::string_view path) {
    const std::size_t name = NameStart(path);
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < name) return {};
    return path.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    std::string out(path.substr(0, path.size() - ExtractFileExt(path).size()));
    out += ext;
    return out;
}

bool IsBitmapFileName(std::string_view path) {
    // UTF-8 never uses ASCII bytes inside a multi-byte character, and only
    // ASCII letters can upper-case to "BMP", so an ASCII comparison is exact.
    const std::string_view ext = ExtractFileExt(path);
    if (ext.size() != 4) return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return upper(ext[1]) == 'B' && upper(ext[2]) == 'M' && upper(ext[3]) == 'P';
}

}  // namespace kelvo
