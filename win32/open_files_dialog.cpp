/*
 * Runs the system open dialog for bitmaps with several files allowed and returns the chosen full
 * names as UTF-8. BitmapFilter builds the zero-separated filter the dialog reads, and
 * SplitChosenFiles turns its zero-separated answer into names.
 */
#include "win32/open_files_dialog.h"

#include <commdlg.h>

#include <string>
#include <string_view>

#include "core/window_texts.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

// Room for a few thousand names chosen at once.
constexpr DWORD kAnswerChars = 1 << 20;

}  // namespace

std::vector<std::wstring> SplitChosenFiles(const wchar_t* answer) {
    std::vector<std::wstring_view> parts;
    // Each step skips a name and its ending zero, and the loop stops at the second zero. An empty
    // answer therefore gives no names.
    for (const wchar_t* part = answer; *part; part += parts.back().size() + 1)
        parts.emplace_back(part);
    if (parts.size() <= 1) return {parts.begin(), parts.end()};
    // For example, "C:\pics", "a.bmp", "b.bmp" becomes C:\pics\a.bmp and C:\pics\b.bmp.
    std::wstring folder(parts.front());
    // A folder at a drive's root, such as C:\, already ends in a backslash, so no second one is
    // added.
    if (!folder.ends_with(L'\\')) folder += L'\\';
    std::vector<std::wstring> names;
    for (auto name = parts.begin() + 1; name != parts.end(); ++name)
        names.push_back(folder + std::wstring(*name));
    return names;
}

std::wstring BitmapFilter() {
    using namespace std::string_literals;
    // The s suffix makes a std::wstring that keeps its embedded zeros; a plain literal would end
    // at its first zero.
    return Utf8ToWide(ui::BitmapFiles) + L" (*.bmp)\0*.bmp\0"s;
}

std::vector<std::string> ChooseBitmapFiles(HWND owner) {
    const std::wstring filter = BitmapFilter();
    const std::wstring title = Utf8ToWide(ui::OpenDialogTitle);
    std::wstring answer(kAnswerChars, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = answer.data();
    dialog.nMaxFile = kAnswerChars;
    dialog.lpstrTitle = title.c_str();
    // OFN_EXPLORER gives the zero-separated form of a multiple selection, and OFN_NOCHANGEDIR
    // leaves the process's current directory as it was.
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                   OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancelling, or a failure such as an answer too long for the buffer, gives no names.
    if (!::GetOpenFileNameW(&dialog)) return {};
    std::vector<std::string> names;
    for (const std::wstring& name : SplitChosenFiles(answer.c_str()))
        names.push_back(WideToUtf8(name));
    return names;
}

}  // namespace kelvo
