#include <windows.h>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/name_length_win32.h"
#include "platform/replacing_file_system.h"
#include "platform/rewrite_backup.h"
#include "platform/stop_signals.h"
#include "platform/whole_transfers.h"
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
    found.mode = attributes;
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

// Windows makes no nameless files: temporaries are named, hidden and marked
// temporary, and a later run removes those left behind.
int CreateNamelessFile(const std::string&, std::intptr_t&) {
    return ERROR_NOT_SUPPORTED;
}

bool NamelessUnsupported(int error) {
    return error == ERROR_NOT_SUPPORTED;
}

std::string NamelessPath(std::intptr_t) {
    return {};
}

int LinkNameless(std::intptr_t, const std::string&) {
    return ERROR_NOT_SUPPORTED;
}

// Unshared while it is written, so that no orphan sweep can remove it.
int CreateNewFile(const std::string& path, std::intptr_t& handle) {
    const HANDLE file =
        ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    handle = reinterpret_cast<std::intptr_t>(file);
    return 0;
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
    // The PNG is a plain visible file, or as the old one was.
    const DWORD kept =
        target.mode & ~static_cast<DWORD>(FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY);
    ::SetFileAttributesW(from.c_str(), target.exists && kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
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

std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const TFindHandle search(
        ::FindFirstFileW(SystemPath(folder + prefix + "*" + suffix).c_str(), &found));
    if (!search.Valid()) return names;
    do {
        const std::string name = WideToUtf8(found.cFileName);
        if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
            name.ends_with(suffix))
            names.push_back(name);
    } while (::FindNextFileW(search.Get(), &found));
    return names;
}

// A temporary still being written is open without sharing, so it cannot be
// removed.
void RemoveUnlessHeld(const std::string& path) noexcept {
    RemoveFile(path);
}

namespace {

int WriteWhole(HANDLE file, const void* content, std::size_t size) {
    int error = WriteFromStart(file, content, size);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (error == 0 && !::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end))
        error = static_cast<int>(::GetLastError());
    if (error == 0 && !::FlushFileBuffers(file)) error = static_cast<int>(::GetLastError());
    return error;
}

}  // namespace

int RewriteInPlace(const std::string& file, const void* content, std::size_t size,
                   TRewriteBackup* backup) {
    // From the copy on: a stop that ends the process waits for the end.
    const TStopHold hold;
    const TOwnedHandle opened(::CreateFileW(SystemPath(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened.Valid()) return static_cast<int>(::GetLastError());
    std::string old;
    int error = ReadFromStart(opened.Get(), old);
    if (error == 0 && backup != nullptr) error = backup->Keep(file, old.data(), old.size());
    if (error != 0) return error;
    // The room for the new content first: without it the file stays as it was.
    if (size > old.size()) {
        FILE_ALLOCATION_INFO room{};
        room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        if (!::SetFileInformationByHandle(opened.Get(), FileAllocationInfo, &room, sizeof room))
            error = static_cast<int>(::GetLastError());
    }
    if (error == 0) {
        error = WriteWhole(opened.Get(), content, size);
        // Without the old content back, the copy stays for the next start.
        if (error != 0 && WriteWhole(opened.Get(), old.data(), old.size()) != 0) return error;
    }
    if (backup != nullptr) backup->Discard();
    return error;
}

}  // namespace kelvo::replacing
