#include "platform/path_identity.h"

#include <windows.h>

#include "platform/utf8_path.h"

namespace kelvo {

std::string PathIdentity(std::string_view path) {
    std::wstring name = PathFromUtf8(path).lexically_normal().wstring();
    // The system's own case mapping, as its file systems compare names;
    // upper case, as NTFS keeps its table.
    if (!name.empty()) {
        ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    }
    return Utf8FromPath(name);
}

}  // namespace kelvo
