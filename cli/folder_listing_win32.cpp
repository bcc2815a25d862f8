#include <windows.h>

#include "cli/folder_listing.h"
#include "platform/wide_text.h"
#include "platform/win32_handle.h"

namespace kelvo {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

TPathStatus LookAtPath(const std::string& path) {
    const std::wstring wide = SystemPath(path);
    if (wide.empty()) return {ERROR_INVALID_NAME, false};
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {static_cast<int>(::GetLastError()), false};
    return {0, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

int ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
    // Past the classic limit only under the "\\?\" prefix that SystemPath
    // gives: without it the folder is not found, or another one is.
    const std::wstring pattern = SystemPath(PathInFolder(folder, "*"));
    if (pattern.empty()) return ERROR_INVALID_NAME;
    WIN32_FIND_DATAW found{};
    const TFindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr,
                                              FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) {
        const DWORD error = ::GetLastError();
        // A drive's root holds no "." entry: nothing found is an empty folder.
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folderLike = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back({WideToUtf8(name), folderLike && !link, folderLike});
    } while (::FindNextFileW(find.Get(), &found));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // "C:" names the current folder of drive C:, as "C:name" does.
    const bool drive = folder.size() == 2 && folder[1] == ':';
    if (folder.empty() || IsSeparator(folder.back()) || drive) return folder + name;
    return folder + '\\' + name;
}

}  // namespace kelvo
