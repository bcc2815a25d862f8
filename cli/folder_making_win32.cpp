/*
 * Creates a folder and its missing parents, and returns 0 or the GetLastError code.
 * CreateDirectoryW is tried first; only on ERROR_PATH_NOT_FOUND does MakeFolders recurse on the
 * part before the last slash or backslash, then retry.
 */
#include <windows.h>

#include "cli/folder_making.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

int MakeFolders(const std::string& folder) {
    const std::wstring path = SystemPath(folder);
    if (folder.empty() || IsFolder(path)) return 0;
    // An empty conversion of a non-empty name is reported as an invalid name instead of being
    // passed to the system.
    if (path.empty()) return ERROR_INVALID_NAME;
    if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
    DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        std::string parent = folder;
        while (!parent.empty() && IsSeparator(parent.back())) parent.pop_back();
        const auto slash = parent.find_last_of("\\/");
        if (slash == std::string::npos || slash == 0) return static_cast<int>(error);
        parent.erase(slash);
        // The parent is cut from the UTF-8 name, not from the wide path, and goes through
        // SystemPath again in the recursive call.
        if (const int made = MakeFolders(parent); made != 0) return made;
        if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
        error = ::GetLastError();
    }
    // Made by another run at the same moment.
    return error == ERROR_ALREADY_EXISTS && IsFolder(path) ? 0 : static_cast<int>(error);
}

}  // namespace kelvo
