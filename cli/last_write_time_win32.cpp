/*
 * Reads a file's last-write time and change time, and whether it is a plain file, through a handle
 * opened only for attributes. FILETIME ticks are turned into nanoseconds since 1970. A failure to
 * open or to query gives nothing.
 */
#include <windows.h>

#include "cli/last_write_time.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601-01-01 UTC.
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

std::int64_t Nanoseconds(LARGE_INTEGER ticks) {
    // Takes the ticks since 1601, subtracts the offset to 1970, and multiplies by 100. A QuadPart
    // equal to the offset gives 0, and one tick past it gives 100 nanoseconds.
    return (static_cast<std::int64_t>(ticks.QuadPart) - kTicksFrom1601To1970) * 100;
}

// Closes its handle on destruction unless the handle is INVALID_HANDLE_VALUE. It cannot be copied,
// so the handle is closed once.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

std::optional<TLastWrite> LastWriteTime(const std::string& path) {
    // Attributes only: no share mode of another program's keeps them from us.
    const FileHandle file(::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    FILE_BASIC_INFO info{};
    if (file.Get() == INVALID_HANDLE_VALUE ||
        !::GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &info, sizeof info))
        return std::nullopt;
    // Folders and devices are not regular; any other mix of attributes is.
    const bool regular =
        (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    return TLastWrite{Nanoseconds(info.LastWriteTime), Nanoseconds(info.ChangeTime), regular};
}

}  // namespace kelvo
