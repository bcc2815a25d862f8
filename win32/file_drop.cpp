/*
 * Reads a shell drop into the drop point and UTF-8 names, releasing the drop through DragFinish
 * when the owning handle leaves scope.
 */
#include "win32/file_drop.h"

#include "platform/wide_text.h"
#include "win32/win32_handles.h"

namespace kelvo {

namespace {

void FinishDrop(HDROP drop) noexcept {
    ::DragFinish(drop);
}

// Passed as the index, this value makes DragQueryFileW return the number of files.
constexpr UINT kCountQuery = 0xFFFFFFFF;

}  // namespace

TDroppedFiles TakeDroppedFiles(HDROP drop) {
    const TUniqueHandle<HDROP, FinishDrop> owned(drop);
    TDroppedFiles files;
    ::DragQueryPoint(drop, &files.Point);
    const UINT count = ::DragQueryFileW(drop, kCountQuery, nullptr, 0);
    files.Names.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        // Each name's length first: names are not bounded by MAX_PATH.
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        // One more character holds the terminating null; the count returned by the copy leaves it
        // out, so the resize trims it.
        std::wstring name(length + 1, L'\0');
        const UINT copied = ::DragQueryFileW(drop, i, name.data(), length + 1);
        name.resize(copied);
        files.Names.push_back(WideToUtf8(name));
    }
    return files;
}

}  // namespace kelvo
