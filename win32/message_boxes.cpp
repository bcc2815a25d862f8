/*
 * Shows the system message box with a hook on the calling thread. When a box with a Yes button
 * activates, the hook replaces the Yes and No texts with the program's own and subclasses the box
 * so that Escape ends it as No. All three public functions go through ShowBox and differ only in
 * title, buttons and icon.
 */
#include "win32/message_boxes.h"

#include <commctrl.h>

#include "core/window_texts.h"
#include "platform/wide_text.h"
#include "win32/win32_handles.h"

namespace kelvo {

namespace {

constexpr UINT_PTR kEscapeAnswersNo = 1;

// A Yes/No box has no cancel button, so the system ignores Escape there.
LRESULT CALLBACK EscapeAnswersNo(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(box, IDNO);
        return 0;
    }
    // The subclass is removed on the box's last message, so it does not outlive the box.
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(box, EscapeAnswersNo, kEscapeAnswersNo);
    return ::DefSubclassProc(box, message, wParam, lParam);
}

bool IsMessageBox(HWND window) {
    wchar_t className[16]{};
    ::GetClassNameW(window, className, 16);
    return std::wstring_view(className) == L"#32770";
}

// The box's buttons get their Japanese texts as it is first shown.
LRESULT CALLBACK OnBoxActivated(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        // HCBT_ACTIVATE comes on every activation, not only the first. A repeated
        // SetWindowSubclass with the same callback and id replaces that subclass's data rather
        // than adding a second one. Boxes without a Yes button, such as warnings and errors, keep
        // their own texts.
        if (IsMessageBox(box) && ::GetDlgItem(box, IDYES)) {
            ::SetDlgItemTextW(box, IDYES, Utf8ToWide(ui::YesButton).c_str());
            ::SetDlgItemTextW(box, IDNO, Utf8ToWide(ui::NoButton).c_str());
            ::SetWindowSubclass(box, EscapeAnswersNo, kEscapeAnswersNo, 0);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

int ShowBox(HWND owner, std::string_view text, std::string_view title, UINT type) {
    // The hook watches only this thread, where MessageBoxW creates its box, and is held in a local
    // for the length of the call.
    const THookHandle hook(
        ::SetWindowsHookExW(WH_CBT, OnBoxActivated, nullptr, ::GetCurrentThreadId()));
    return ::MessageBoxW(owner, Utf8ToWideReplacing(text).c_str(), Utf8ToWide(title).c_str(),
                         type | MB_APPLMODAL);
}

}  // namespace

void ShowWarning(HWND owner, std::string_view text) {
    ShowBox(owner, text, ui::WarningTitle, MB_OK | MB_ICONWARNING);
}

bool AskYesNo(HWND owner, std::string_view text) {
    // MB_DEFBUTTON1 makes Enter answer Yes; any other result, No by Escape included, gives false.
    return ShowBox(owner, text, ui::ConfirmationTitle,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
}

void ShowError(HWND owner, std::string_view text) {
    ShowBox(owner, text, ui::ErrorTitle, MB_OK | MB_ICONERROR);
}

}  // namespace kelvo
