/*
 * Sorts errno values into the program's error kinds and fetches the C library's text for the rest;
 * several codes share a kind, such as EACCES and EPERM, and any code not listed is Other.
 */
#include <cerrno>
#include <cstring>

#include "platform/system_error_kind.h"

namespace kelvo {

TSystemErrorKind SystemErrorKind(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return TSystemErrorKind::AccessDenied;
        case EROFS:
            return TSystemErrorKind::ReadOnlyMedium;
        case ENOSPC:
        case EDQUOT:
            return TSystemErrorKind::DiskFull;
        case EFBIG:
            return TSystemErrorKind::TooLarge;
        case ENAMETOOLONG:
            return TSystemErrorKind::NameTooLong;
        case ENOENT:
            return TSystemErrorKind::NotFound;
        case ENOTDIR:
            return TSystemErrorKind::NotAFolder;
        case EISDIR:
            return TSystemErrorKind::IsFolder;
        // An operation that would have to wait, as on a lock held elsewhere, counts as the file
        // being in use.
        case EWOULDBLOCK:
            return TSystemErrorKind::InUse;
        default:
            return TSystemErrorKind::Other;
    }
}

std::string SystemOwnErrorText(int error) {
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which may not be in `buffer`.
    return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace kelvo
