#include "platform/trash.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/system_error_text.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

std::wstring FullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return {};
    full.resize(length);
    return full;
}

std::wstring RootOf(const std::wstring& fullPath) {
    wchar_t root[MAX_PATH] = {};
    if (!::GetVolumePathNameW(fullPath.c_str(), root, MAX_PATH)) return {};
    return root;
}

}  // namespace

std::string MoveToTrash(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    const std::wstring full = wide.empty() ? std::wstring() : FullPath(wide);
    if (full.empty() || ::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw ETrashError(FormatText(msg::TrashMissingFile, {path}));
    const std::wstring root = RootOf(full);
    const std::string bin = WideToUtf8(root) + "$Recycle.Bin";
    // Only fixed drives keep a recycle bin; elsewhere the shell would delete
    // the file for good.
    if (root.empty() || ::GetDriveTypeW(root.c_str()) != DRIVE_FIXED)
        throw ETrashError(FormatText(msg::TrashNoPlace, {bin, "ごみ箱のないドライブです"}));

    std::wstring from = full;
    from.push_back(L'\0');  // the list of names ends in an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // No questions and no progress, but a warning before a file too large for
    // the bin would be deleted for good.
    operation.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
    const int result = ::SHFileOperationW(&operation);
    if (result != 0)
        throw ETrashError(FormatText(msg::TrashMoveFailed, {bin, SystemErrorText(result)}));
    if (operation.fAnyOperationsAborted)
        throw ETrashError(
            FormatText(msg::TrashMoveFailed, {bin, SystemErrorText(ERROR_CANCELLED)}));
    return bin;
}

}  // namespace kelvo
