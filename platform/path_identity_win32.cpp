#include <windows.h>

#include <filesystem>

#include "platform/path_identity.h"
#include "platform/utf8_path.h"
#include "platform/win32_handle.h"

namespace kelvo {

namespace {

namespace fs = std::filesystem;

std::int64_t Ticks(const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                     t.dwLowDateTime);
}

// The system's own case mapping, as its file systems compare names; upper
// case, as NTFS keeps its table.
std::wstring UpperCase(std::wstring name) {
    if (!name.empty()) ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

std::optional<TFileIdentity> IdentityOf(const fs::path& path) {
    // Folders open only with backup semantics; reading attributes needs no
    // right to the content, and every sharing mode leaves others undisturbed.
    const TOwnedHandle file(::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    // The change time moves with every write, rename and attribute change (a
    // file put in place keeps its creation time from the name it replaced);
    // a file system without one gives the last write.
    FILE_BASIC_INFO basic{};
    const std::int64_t changed =
        ::GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic) &&
                basic.ChangeTime.QuadPart != 0
            ? basic.ChangeTime.QuadPart
            : Ticks(info.ftLastWriteTime);
    return TFileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                  info.nFileSizeLow),
        Ticks(info.ftLastWriteTime), changed};
}

}  // namespace

std::string PathIdentity(std::string_view path) {
    return Utf8FromPath(UpperCase(PathFromUtf8(path).lexically_normal().wstring()));
}

std::int64_t FileClockNow() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

std::optional<TFileIdentity> FileIdentity(std::string_view path) {
    return IdentityOf(PathFromUtf8(path));
}

std::optional<std::string> PlaceIdentity(std::string_view path) {
    const fs::path place = PathFromUtf8(path);
    const fs::path name = place.filename();
    if (name.empty() || name == L"." || name == L"..") return std::nullopt;
    const std::optional<TFileIdentity> folder =
        IdentityOf(place.has_parent_path() ? place.parent_path() : fs::path(L"."));
    if (!folder) return std::nullopt;
    return std::to_string(folder->Volume) + ":" + std::to_string(folder->Number) + "/" +
           Utf8FromPath(UpperCase(name.wstring()));
}

}  // namespace kelvo
