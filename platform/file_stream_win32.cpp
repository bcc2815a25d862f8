/*
 * Opens disk files through the Win32 API and reads, writes, seeks, resizes and flushes them as a
 * stream. The constructor turns the mode flags into access and share rights and refines the
 * failure code for overlong names, folders and non-disk handles. It then throws EFCreateError or
 * EFOpenError, or else keeps the handle as an integer that the destructor closes. Read and Write
 * loop over bounded chunks and record a failed call's system error in lastError_ rather than
 * throwing. SetSize works by moving the file pointer and cutting or extending the file there.
 */
#include "platform/file_stream.h"

#include <windows.h>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/name_length_win32.h"
#include "platform/system_error_text.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

// fmCreate is compared as the whole mode before the low two bits are examined; any other access
// value, fmOpenRead included, gives read-only access.
DWORD DesiredAccess(unsigned mode) {
    if (mode == fmCreate) return GENERIC_READ | GENERIC_WRITE;
    switch (mode & 0x3) {
        case fmOpenWrite:
            return GENERIC_WRITE;
        case fmOpenReadWrite:
            return GENERIC_READ | GENERIC_WRITE;
        default:
            return GENERIC_READ;
    }
}

// A created file is never shared; otherwise the share flags are taken from the bits under 0xF0
// alone.
DWORD ShareMode(unsigned mode) {
    if (mode == fmCreate) return 0;
    switch (mode & 0xF0) {
        case fmShareExclusive:
            return 0;
        case fmShareDenyWrite:
            return FILE_SHARE_READ;
        case fmShareDenyRead:
            return FILE_SHARE_WRITE;
        case fmShareDenyNone:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
        default:
            // Compatibility mode, as the advisory locks elsewhere treat it: a
            // reader shares the file, a writer holds it alone.
            return (mode & 0x3) == fmOpenRead ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    }
}

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path) {
    const bool create = mode == fmCreate;
    const std::wstring name = SystemPath(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The error stays ERROR_INVALID_NAME when the path gives no wide name, in which case
    // CreateFileW is not tried at all.
    DWORD error = ERROR_INVALID_NAME;
    if (!name.empty()) {
        handle =
            ::CreateFileW(name.c_str(), DesiredAccess(mode), ShareMode(mode), nullptr,
                          create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // GetLastError is read at once, before any other call can replace it; NameLengthError may
        // turn a not-found or invalid-name code into ERROR_FILENAME_EXCED_RANGE.
        error = NameLengthError(name, ::GetLastError());
    }
    // Opening a folder fails with access denied, so the attributes are checked to report
    // kErrorIsFolder instead of a permission fault.
    if (handle == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED && IsFolder(name))
        error = kErrorIsFolder;
    // Only disk files are streamed: a console, printer port or pipe is not.
    if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        // The handle itself opened, so no system error applies; kNotRegularFile takes its place.
        error = static_cast<DWORD>(kNotRegularFile);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // The exception kind follows the mode: fmCreate gives EFCreateError, any other mode
        // EFOpenError, both carrying the path and the code.
        if (create) throw EFCreateError(path, static_cast<int>(error));
        throw EFOpenError(path, static_cast<int>(error));
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
}

// Adopts a handle that is already open; the destructor closes it, so the caller must not close it
// as well.
TFileStream::TFileStream(std::intptr_t handle, const std::string& path)
    : path_(path), handle_(handle) {}

TFileStream::~TFileStream() {
    ::CloseHandle(Handle(handle_));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // ReadFile takes a DWORD count, so each call moves at most 1 << 30 bytes; a 3 GiB request
        // takes three calls.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(Handle(handle_), out + done, chunk, &n, nullptr)) {
            lastError_ = static_cast<int>(::GetLastError());
            break;
        }
        // Zero bytes read means end of file; the total so far is returned, and the caller learns
        // of a short read by comparing it with count.
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(Handle(handle_), in + done, chunk, &n, nullptr)) {
            lastError_ = static_cast<int>(::GetLastError());
            break;
        }
        // A write that reports zero bytes ends the loop, which otherwise would repeat the same
        // call forever.
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    DWORD method = FILE_BEGIN;
    if (origin == TSeekOrigin::soCurrent) method = FILE_CURRENT;
    if (origin == TSeekOrigin::soEnd) method = FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER at{};
    // On failure, such as a negative target, the pointer stays put and the current position is
    // returned by a zero move, so Seek never reports an error itself.
    if (::SetFilePointerEx(Handle(handle_), distance, &at, method)) return at.QuadPart;
    distance.QuadPart = 0;
    ::SetFilePointerEx(Handle(handle_), distance, &at, FILE_CURRENT);
    return at.QuadPart;
}

void TFileStream::SetSize(std::int64_t size) {
    // The old position is kept so it can be restored, both on failure and after the size changes.
    const std::int64_t position = Position();
    Seek(size, TSeekOrigin::soBeginning);
    // SetEndOfFile cuts or extends the file at the pointer, so the seek must first have landed
    // exactly at size.
    if (Position() != size || !::SetEndOfFile(Handle(handle_))) {
        const int error = static_cast<int>(::GetLastError());
        Seek(position, TSeekOrigin::soBeginning);
        throw EWriteError(error);
    }
    // The position is clamped to the new size: at 100 with size 40 it becomes 40, while at 10 it
    // stays 10.
    Seek(std::min(position, size), TSeekOrigin::soBeginning);
}

// Returns 0 on success, otherwise the system error code; it never throws.
int TFileStream::FlushToDisk() {
    return ::FlushFileBuffers(Handle(handle_)) ? 0 : static_cast<int>(::GetLastError());
}

}  // namespace kelvo
