#include <windows.h>

#include "platform/file_date.h"
#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace kelvo {

// The stamp is the local time as the system converts it today (the bias in
// force now, not the one at that date), as the packed form has always been.
std::int32_t FileAge(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    FILETIME local{};
    WORD date = 0, time = 0;
    if (!::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !::FileTimeToDosDateTime(&local, &date, &time))
        return -1;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(date) << 16) | time);
}

int FileSetDate(const std::string& path, std::int32_t stamp) {
    std::tm unpacked{};
    FILETIME local{}, utc{};
    const auto bits = static_cast<std::uint32_t>(stamp);
    if (!UnpackFileDate(stamp, unpacked) ||
        !::DosDateTimeToFileTime(static_cast<WORD>(bits >> 16), static_cast<WORD>(bits), &local) ||
        !::LocalFileTimeToFileTime(&local, &utc))
        return ERROR_INVALID_PARAMETER;
    // Writing attributes only, sharing everything, so readers are not stopped.
    const TOwnedHandle file(::CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return static_cast<int>(::GetLastError());
    if (!::SetFileTime(file.Get(), nullptr, nullptr, &utc))
        return static_cast<int>(::GetLastError());
    return 0;
}

}  // namespace kelvo
