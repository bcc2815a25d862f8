#include "platform/name_length_win32.h"

#include <windows.h>

namespace kelvo {

namespace {

// What NTFS, FAT and exFAT take for one name, in UTF-16 units.
constexpr std::size_t kLongestPart = 255;

bool HasOverlongPart(const std::wstring& path) {
    std::size_t part = 0;
    for (const wchar_t c : path) {
        part = (c == L'\\' || c == L'/') ? 0 : part + 1;
        if (part > kLongestPart) return true;
    }
    return false;
}

}  // namespace

unsigned long NameLengthError(const std::wstring& path, unsigned long error) {
    const bool couldBeLength = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                               error == ERROR_INVALID_NAME;
    return couldBeLength && HasOverlongPart(path) ? ERROR_FILENAME_EXCED_RANGE : error;
}

}  // namespace kelvo
