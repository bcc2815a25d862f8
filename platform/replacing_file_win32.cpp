#include <windows.h>

#include "platform/exceptions.h"
#include "platform/name_length_win32.h"
#include "platform/replacing_file_system.h"
#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace kelvo::replacing {

TTarget InspectTarget(const std::string& target) {
    TTarget found;
    found.file = target;
    const std::wstring name = SystemPath(target);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    found.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!found.exists) return found;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        found.refusal = kErrorIsFolder;
    } else if (attributes & FILE_ATTRIBUTE_READONLY) {
        found.refusal = ERROR_ACCESS_DENIED;
    } else {
        // The file's security, and whoever holds it open without sharing it,
        // are only learnt by trying.
        const TOwnedHandle probe(::CreateFileW(
            name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, 0, nullptr));
        if (!probe.Valid()) found.refusal = static_cast<int>(::GetLastError());
    }
    return found;
}

unsigned ProcessId() {
    return ::GetCurrentProcessId();
}

int CreateNewFile(const std::string& path) {
    const TOwnedHandle file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.Valid() ? 0 : static_cast<int>(::GetLastError());
}

bool AlreadyExists(int error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool FolderRefused(int error) {
    return error == ERROR_ACCESS_DENIED;
}

void RemoveFile(const std::string& path) noexcept {
    try {
        ::DeleteFileW(SystemPath(path).c_str());
    } catch (...) {
        // No memory for the wide name: the file stays.
    }
}

namespace {

// Wine's ReplaceFileW refuses a relative name as invalid; Windows takes either.
std::wstring FullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

}  // namespace

int PutInPlace(const std::string& temporary, const TTarget& target) {
    const std::wstring from = FullPath(SystemPath(temporary));
    const std::wstring to = FullPath(SystemPath(target.file));
    // ReplaceFileW keeps the old file's attributes, security and creation time;
    // a target that went away meanwhile is simply moved to.
    if (target.exists && ::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return 0;
    const DWORD replaceError = ::GetLastError();
    if (target.exists && replaceError != ERROR_FILE_NOT_FOUND)
        return static_cast<int>(replaceError);
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return static_cast<int>(NameLengthError(to, ::GetLastError()));
}

}  // namespace kelvo::replacing
