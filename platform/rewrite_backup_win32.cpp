/*
 * Gives the backup its Windows file operations, with one cache folder under LOCALAPPDATA. A held
 * copy is an open handle that shares reading only, so others can neither write nor delete it
 * meanwhile. Held detects a held copy from the sharing violation that a second open meets. Paths
 * pass through SystemPath going in and WideToUtf8 coming out.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/rewrite_backup_system.h"
#include "platform/whole_transfers.h"
#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace kelvo::backup {

namespace {

// %LOCALAPPDATA%\Kelvo: the user's own and, by its default security, no one
// else's.
std::string Folder() {
    // 32768 wide characters fits the largest environment value. A result at or above it means the
    // value did not fit, and 0 means it is unset or empty.
    wchar_t value[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, std::size(value));
    if (length == 0 || length >= std::size(value)) return {};
    std::string folder = WideToUtf8({value, length});
    // Adds a separator unless the value already ends in one.
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + "Kelvo";
}

bool IsFolder(const std::string& folder) {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(folder).c_str());
    // A reparse point, such as a link or junction, does not count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::vector<std::string> CacheFolders() {
    const std::string folder = Folder();
    if (folder.empty() || !IsFolder(folder)) return {};
    return {folder};
}

std::string MakeCacheFolder(int& error) {
    const std::string folder = Folder();
    if (folder.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return {};
    }
    // With no security attributes, the folder gets the default security of its place.
    if (!::CreateDirectoryW(SystemPath(folder).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        error = static_cast<int>(::GetLastError());
        return {};
    }
    if (IsFolder(folder)) return folder;
    // The name exists but is not a plain folder.
    error = ERROR_DIRECTORY;
    return {};
}

// Held, the copy is shared for reading only: no one removes it meanwhile.
int WriteNewFile(const std::string& path, const void* content, std::size_t size,
                 std::intptr_t* held) {
    const std::wstring name = SystemPath(path);
    // CREATE_NEW fails when the name is taken, so Keep moves to another stem. An unheld file
    // shares nothing while it is written.
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      held != nullptr ? FILE_SHARE_READ : 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    int error = WriteFromStart(file, content, size);
    // FlushFileBuffers puts the written bytes on disk before the function returns.
    if (error == 0 && !::FlushFileBuffers(file)) error = static_cast<int>(::GetLastError());
    if (error != 0 || held == nullptr) ::CloseHandle(file);
    // The handle is closed first, so the failed file can be deleted.
    if (error != 0) ::DeleteFileW(name.c_str());
    if (error == 0 && held != nullptr) *held = reinterpret_cast<std::intptr_t>(file);
    return error;
}

void Release(std::intptr_t held) noexcept {
    ::CloseHandle(reinterpret_cast<HANDLE>(held));
}

bool Held(const std::string& path) {
    const TOwnedHandle file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    // Only a sharing violation means held: the holder has write access, which this open's
    // read-only sharing does not allow. A missing file gives another error and false.
    return !file.Valid() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring name = SystemPath(path);
    // The first call returns the size needed, terminator included. The second returns the length
    // without it, and a length at or above size means the result did not fit.
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return WideToUtf8(full);
}

bool ReadWhole(const std::string& path, std::string& content) {
    const TOwnedHandle file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) return false;
    content.clear();
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr)) {
        // A successful read of 0 bytes is end of file; a failing ReadFile gives false.
        if (n == 0) return true;
        content.append(buffer, n);
    }
    return false;
}

}  // namespace kelvo::backup
