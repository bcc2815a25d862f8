#include "win32/open_files_dialog.h"

#include <commdlg.h>

#include <string_view>

#include "platform/wide_text.h"
#include "win32/ui_texts.h"

namespace kelvo {

namespace {

// Room for a few thousand names chosen at once.
constexpr DWORD kAnswerChars = 1 << 20;

}  // namespace

std::vector<std::wstring> SplitChosenFiles(const wchar_t* answer) {
    std::vector<std::wstring_view> parts;
    for (const wchar_t* part = answer; *part; part += parts.back().size() + 1)
        parts.emplace_back(part);
    if (parts.size() <= 1) return {parts.begin(), parts.end()};
    std::wstring folder(parts.front());
    if (!folder.ends_with(L'\\')) folder += L'\\';
    std::vector<std::wstring> names;
    for (auto name = parts.begin() + 1; name != parts.end(); ++name)
        names.push_back(folder + std::wstring(*name));
    return names;
}

std::vector<std::string> ChooseBitmapFiles(HWND owner) {
    std::wstring answer(kAnswerChars, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = ui::OpenDialogFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = answer.data();
    dialog.nMaxFile = kAnswerChars;
    dialog.lpstrTitle = ui::OpenDialogTitle;
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                   OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!::GetOpenFileNameW(&dialog)) return {};
    std::vector<std::string> names;
    for (const std::wstring& name : SplitChosenFiles(answer.c_str()))
        names.push_back(WideToUtf8(name));
    return names;
}

}  // namespace kelvo
