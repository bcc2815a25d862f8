/*
 * Sorts Windows error codes into the program's error kinds and builds the system's own message for
 * codes of kind Other. Network, not-ready and bad-name codes get kinds here that the errno sorting
 * has no cases for, while no code here maps to NotAFolder.
 */
#include <windows.h>

#include <string>

#include "platform/exceptions.h"
#include "platform/system_error_kind.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

// Newer than the system headers at hand.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

TSystemErrorKind SystemErrorKind(int error) {
    // The int is read back as a DWORD, so codes above INT_MAX that were carried as negative ints
    // still match their cases.
    switch (static_cast<DWORD>(error)) {
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CANT_ACCESS_FILE:
            return TSystemErrorKind::AccessDenied;
        case ERROR_WRITE_PROTECT:
            return TSystemErrorKind::ReadOnlyMedium;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kDiskQuotaExceeded:
            return TSystemErrorKind::DiskFull;
        case ERROR_FILE_TOO_LARGE:
            return TSystemErrorKind::TooLarge;
        case ERROR_FILENAME_EXCED_RANGE:
            return TSystemErrorKind::NameTooLong;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return TSystemErrorKind::InvalidName;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return TSystemErrorKind::NotFound;
        case kErrorIsFolder:
            return TSystemErrorKind::IsFolder;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return TSystemErrorKind::InUse;
        case ERROR_NOT_READY:
            return TSystemErrorKind::NotReady;
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
        case ERROR_NETWORK_BUSY:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_REM_NOT_LIST:
        case ERROR_NETWORK_UNREACHABLE:
        case ERROR_NO_NETWORK:
        case ERROR_BAD_NET_RESP:
            return TSystemErrorKind::Network;
        default:
            return TSystemErrorKind::Other;
    }
}

std::string SystemOwnErrorText(int error) {
    // Language 0 lets the system pick the message language; a code with no message, or one too
    // long for the 512-character buffer, makes FormatMessageW return 0.
    wchar_t buffer[512] = {};
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, static_cast<DWORD>(error), 0, buffer,
                                    static_cast<DWORD>(std::size(buffer)), nullptr);
    // The system's texts end in a full stop and a line break.
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                          buffer[length - 1] == L' ' || buffer[length - 1] == L'.' ||
                          buffer[length - 1] == L'\x3002'))
        --length;
    // After trimming, "Access is denied.\r\n" is left as "Access is denied", and the ideographic
    // full stop ending a Japanese text is dropped the same way.
    const std::string text = WideToUtf8(std::wstring_view(buffer, length));
    // An empty result, from a failed lookup or a text made only of trimmed characters, becomes a
    // fixed Japanese label with the code in decimal, read as a DWORD so it never shows negative.
    return text.empty() ? "システムのエラー " + std::to_string(static_cast<DWORD>(error)) : text;
}

}  // namespace kelvo
