// Reads Kelvo's running main window from another process, for the window test
// under Wine: its child controls are no X windows, so only the window system
// itself can tell what they show.
//   window_probe controls  the title, how the window is shown (normal,
//                          maximized, minimized), then one line per child
//                          control: class, 1 when visible, its screen
//                          rectangle, its text (a progress bar's position);
//                          fields separated by tabs
//   window_probe log       the log's text, one line per line
// Prints UTF-8; exits 1 when no Kelvo window is found or it does not answer.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

#include "platform/wide_text.h"

namespace {

constexpr UINT kAnswerWithin = 10000;  // ms; the machine may be busy

bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
    return ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerWithin,
                                 &result) != 0;
}

// Sent, not read from the window's caption: an edit control keeps its own text.
bool TextOf(HWND window, std::wstring& text) {
    DWORD_PTR length = 0;
    if (!Ask(window, WM_GETTEXTLENGTH, 0, 0, length)) return false;
    text.assign(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!Ask(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), copied))
        return false;
    text.resize(copied);
    return true;
}

void Print(std::wstring_view text) {
    const std::string bytes = kelvo::WideToUtf8(text);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                &written, nullptr);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64]{};
    ::GetClassNameW(window, name, 64);
    return name;
}

const wchar_t* ShownAs(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(window, &placement);
    switch (placement.showCmd) {
        case SW_SHOWMAXIMIZED:
            return L"maximized";
        case SW_SHOWMINIMIZED:
            return L"minimized";
        default:
            return L"normal";
    }
}

struct TEnumeration {
    std::wstring lines;
    bool answered = true;
};

BOOL CALLBACK AddControl(HWND control, LPARAM found) {
    auto& enumeration = *reinterpret_cast<TEnumeration*>(found);
    const std::wstring className = ClassOf(control);
    std::wstring text;
    if (className == PROGRESS_CLASSW) {
        DWORD_PTR position = 0;
        enumeration.answered &= Ask(control, PBM_GETPOS, 0, 0, position);
        text = std::to_wstring(position);
    } else {
        enumeration.answered &= TextOf(control, text);
        for (wchar_t& c : text)
            if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
    }
    RECT r{};
    ::GetWindowRect(control, &r);
    enumeration.lines += className + L'\t' + (::IsWindowVisible(control) ? L"1" : L"0") + L'\t' +
                         std::to_wstring(r.left) + L' ' + std::to_wstring(r.top) + L' ' +
                         std::to_wstring(r.right) + L' ' + std::to_wstring(r.bottom) + L'\t' +
                         text + L'\n';
    return TRUE;
}

bool PrintControls(HWND window) {
    std::wstring title;
    if (!TextOf(window, title)) return false;
    TEnumeration enumeration;
    ::EnumChildWindows(window, AddControl, reinterpret_cast<LPARAM>(&enumeration));
    if (!enumeration.answered) return false;
    Print(L"title\t" + title + L"\nshown\t" + ShownAs(window) + L'\n' + enumeration.lines);
    return true;
}

bool PrintLog(HWND window) {
    const HWND log = ::FindWindowExW(window, nullptr, L"EDIT", nullptr);
    std::wstring text;
    if (!log || !TextOf(log, text)) return false;
    std::wstring lines;
    for (wchar_t c : text)
        if (c != L'\r') lines += c;
    Print(lines + L'\n');
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view what = argc == 2 ? argv[1] : "";
    const HWND window = ::FindWindowW(L"KelvoMain", nullptr);
    if (!window) return 1;
    if (what == "controls") return PrintControls(window) ? 0 : 1;
    if (what == "log") return PrintLog(window) ? 0 : 1;
    return 2;
}
