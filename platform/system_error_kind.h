// The kinds of system error that a failure line names in the program's own
// words; each system sorts its codes into them (system_error_text_*.cpp).
#pragma once

#include <string>

namespace kelvo {

enum class TSystemErrorKind {
    Other,
    AccessDenied,
    ReadOnlyMedium,
    DiskFull,
    TooLarge,
    NameTooLong,
    InvalidName,
    NotFound,
    NotAFolder,
    IsFolder,
    InUse,
    NotReady,
    Network,
};

TSystemErrorKind SystemErrorKind(int error);
// The system's own text for an error of no known kind.
std::string SystemOwnErrorText(int error);

}  // namespace kelvo
