/*
 * Runs the options dialog as a plain window with its own message loop. ShowModal builds a TWindow
 * from the stored choices. Its constructor registers the class once, creates the controls in Tab
 * order, checks the stored items and lays everything out for the DPI of the owner's monitor. Run
 * disables the owner and pumps messages until Handle records OK or Cancel. ShowModal then copies
 * the controls' state into choices_ while the window still exists. Procedure finds the TWindow
 * through a pointer stored in the window's user data at WM_NCCREATE.
 */
#include "win32/options_dialog.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "core/item_index.h"
#include "core/window_texts.h"
#include "platform/wide_text.h"
#include "win32/dpi.h"
#include "win32/font_choice.h"
#include "win32/radio_group.h"
#include "win32/win32_handles.h"

namespace kelvo {

namespace {

constexpr const wchar_t* kClassName = L"KelvoOptions";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr int kClientWidth = 390;
constexpr int kClientHeight = 230;

// Each rect is left, top, width and height in design units, placed through PlaceControl at the
// window's DPI. The filter box, for example, is 161 by 141 at 8, 8.
constexpr TDesignRect kFilterBox{8, 8, 161, 141};
constexpr TDesignRect kCompressLevelBox{176, 8, 97, 81};
constexpr TDesignRect kAdjustTimeStamp{8, 164, 281, 17};
constexpr TDesignRect kOkButton{52, 196, 75, 25};
constexpr TDesignRect kCancelButton{172, 196, 93, 25};
constexpr TDesignRect kInterlaceBox{280, 8, 101, 57};

// A radio group takes consecutive ids from its first one, and Owns tests that range. A group with
// more than ten items would run into the next group's ids.
enum : int {
    kFilterId = 100,
    kCompressLevelId = 110,
    kInterlaceId = 120,
    kAdjustTimeStampId = 130
};

// Children start with no size until Layout places them. Each new child goes after the previous one
// in the Tab order.
HWND CreateChild(HWND parent, const wchar_t* text, DWORD style, int id) {
    return ::CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

// The dialog's window, alive while it is shown.
class TForm2::TWindow {
public:
    TWindow(HWND owner, const TOptionSettings& choices) : owner_(owner) {
        RegisterClassOnce();
        // `this` is passed as the creation parameter so that Procedure can attach the object at
        // WM_NCCREATE.
        handle_.reset(::CreateWindowExW(
            kExStyle, kClassName, Utf8ToWide(ui::OptionsCaption).c_str(), kStyle, CW_USEDEFAULT,
            CW_USEDEFAULT, 0, 0, owner, nullptr, ::GetModuleHandleW(nullptr), this));
        const HWND dialog = handle_.get();
        // Created in the Tab order: filter, compression, check box, OK, Cancel, interlace.
        filter_.emplace(dialog, ui::FilterGroup, ui::FilterItems, kFilterId);
        compressLevel_.emplace(dialog, ui::CompressLevelGroup, ui::CompressLevelItems,
                               kCompressLevelId);
        adjustTimeStamp_ = CreateChild(dialog, Utf8ToWide(ui::AdjustTimeStamp).c_str(),
                                       BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, kAdjustTimeStampId);
        ok_ = CreateChild(dialog, Utf8ToWide(ui::OkButton).c_str(),
                          BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, IDOK);
        cancel_ = CreateChild(dialog, Utf8ToWide(ui::CancelButton).c_str(),
                              BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, IDCANCEL);
        interlace_.emplace(dialog, ui::InterlaceGroup, ui::InterlaceItems, kInterlaceId);

        // SetItemIndex clamps again: an index past the end checks the last item, and a negative
        // one leaves the group unchecked.
        filter_->SetItemIndex(choices.Filter);
        compressLevel_->SetItemIndex(choices.CompressLevel);
        interlace_->SetItemIndex(choices.InterlaceType);
        ::SendMessageW(adjustTimeStamp_, BM_SETCHECK,
                       choices.AdjustTimeStamp ? BST_CHECKED : BST_UNCHECKED, 0);

        // MONITOR_DEFAULTTOPRIMARY picks the primary monitor when the owner lies on none.
        CentreOn(::MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY));
        // Layout runs only after CentreOn has moved the window, so GetDpiForWindow reports that
        // monitor's DPI.
        Layout(::GetDpiForWindow(dialog));
    }

    ~TWindow() {
        // The owner comes back before the dialog goes, so that it is activated.
        ::EnableWindow(owner_, TRUE);
        handle_.reset();
    }

    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Runs the dialog's own message loop until it is closed.
    bool Run() {
        // Disabling the owner is what makes the dialog modal; the destructor enables it again.
        const HWND dialog = handle_.get();
        ::EnableWindow(owner_, FALSE);
        ::ShowWindow(dialog, SW_SHOW);
        ::SetFocus(filter_->Item(std::max(filter_->ItemIndex(), 0)));
        MSG message;
        while (!result_) {
            const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
            // WM_QUIT has been taken from the queue here, so its exit code is posted again.
            if (got == 0) {
                // The program is ending: the loop that called us must see it too.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            // After a GetMessageW error, result_ can still be 0, and Run then returns false just
            // as for Cancel.
            if (got < 0) break;
            // IsDialogMessageW handles Tab, the arrow keys, Enter and Escape. It turns Enter into
            // the default id and Escape into IDCANCEL through WM_COMMAND.
            if (!::IsDialogMessageW(dialog, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        return result_ == IDOK;
    }

    // Reads the live controls, so a group with nothing checked gives -1.
    TOptionSettings Shown() const {
        TOptionSettings shown;
        shown.Filter = filter_->ItemIndex();
        shown.CompressLevel = compressLevel_->ItemIndex();
        shown.InterlaceType = interlace_->ItemIndex();
        shown.AdjustTimeStamp = ::SendMessageW(adjustTimeStamp_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        return shown;
    }

private:
    static void RegisterClassOnce() {
        // The initialiser runs once per process, on the first dialog; later dialogs reuse the
        // class.
        static const ATOM atom = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            windowClass.lpszClassName = kClassName;
            return ::RegisterClassExW(&windowClass);
        }();
        (void)atom;
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        // Messages arriving before WM_NCCREATE, or after WM_NCDESTROY clears the pointer, find no
        // object and go to DefWindowProcW.
        auto* self = reinterpret_cast<TWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) return self->Handle(window, message, wParam, lParam);
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND: {
                const int id = LOWORD(wParam);
                if (id == IDOK || id == IDCANCEL) {
                    // Recording the id ends Run's loop. The window itself is destroyed later, by
                    // the destructor.
                    result_ = id;
                } else if (HIWORD(wParam) == BN_CLICKED) {
                    // A picked radio item moves its group's Tab stop onto it.
                    for (TRadioGroup* group : {&*filter_, &*compressLevel_, &*interlace_})
                        if (group->Owns(id)) group->Picked();
                }
                return 0;
            }
            case DM_GETDEFID:
                // IsDialogMessageW sends this to learn which button Enter presses.
                return MAKELRESULT(IDOK, DC_HASDEFID);
            case WM_CLOSE:
                // The caption's close button counts as Cancel and does not destroy the window
                // here.
                result_ = IDCANCEL;
                return 0;
            case WM_ACTIVATE:
                // A dialog's focus survives its deactivation.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    focus_ = ::GetFocus();
                } else if (focus_ && ::IsChild(window, focus_)) {
                    ::SetFocus(focus_);
                }
                // Skipping DefWindowProcW keeps it from moving the focus onto the dialog window
                // itself.
                return 0;
            case WM_DPICHANGED: {
                // The suggested rect supplies only the position; Layout recomputes the size for
                // the new DPI.
                const auto* suggested = reinterpret_cast<const RECT*>(lParam);
                Layout(HIWORD(wParam), suggested->left, suggested->top);
                return 0;
            }
            case WM_NCDESTROY:
                ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                break;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void CentreOn(HMONITOR monitor) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ::GetMonitorInfoW(monitor, &info);
        // Placed there first so that the size is taken at that monitor's resolution.
        ::SetWindowPos(handle_.get(), nullptr, (info.rcMonitor.left + info.rcMonitor.right) / 2,
                       (info.rcMonitor.top + info.rcMonitor.bottom) / 2, 0, 0,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
        // Kept so that Layout can centre the window on this monitor when no position is suggested.
        centreOn_ = info.rcMonitor;
    }

    // Sizes and places everything for `dpi`; centred on the screen unless the
    // system suggests a place (a move to another monitor).
    void Layout(UINT dpi, std::optional<int> left = {}, std::optional<int> top = {}) {
        // The font is held in font_ because WM_SETFONT does not take ownership. The controls use
        // it until the next Layout replaces it.
        font_ = CreateFormFont(dpi);
        const HFONT font = font_.get();
        filter_->SetFont(font);
        compressLevel_->SetFont(font);
        interlace_->SetFont(font);
        for (HWND control : {adjustTimeStamp_, ok_, cancel_})
            ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        filter_->Layout(kFilterBox, dpi);
        compressLevel_->Layout(kCompressLevelBox, dpi);
        interlace_->Layout(kInterlaceBox, dpi);
        PlaceControl(adjustTimeStamp_, kAdjustTimeStamp, dpi);
        PlaceControl(ok_, kOkButton, dpi);
        PlaceControl(cancel_, kCancelButton, dpi);

        const SIZE frame = FrameSizeForClient(Scaled(kClientWidth, dpi), Scaled(kClientHeight, dpi),
                                              kStyle, kExStyle, false, dpi);
        // For example, a monitor from 0 to 1920 and a frame 400 wide give x = (0 + 1920 - 400) / 2
        // = 760.
        const int x = left.value_or((centreOn_.left + centreOn_.right - frame.cx) / 2);
        const int y = top.value_or((centreOn_.top + centreOn_.bottom - frame.cy) / 2);
        ::SetWindowPos(handle_.get(), nullptr, x, y, frame.cx, frame.cy,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(handle_.get(), nullptr, TRUE);
    }

    HWND owner_;
    TWindowHandle handle_;
    TFontHandle font_;
    std::optional<TRadioGroup> filter_;
    std::optional<TRadioGroup> compressLevel_;
    std::optional<TRadioGroup> interlace_;
    HWND adjustTimeStamp_ = nullptr;
    HWND ok_ = nullptr;
    HWND cancel_ = nullptr;
    HWND focus_ = nullptr;
    RECT centreOn_{};
    // 0 while the dialog is open, then IDOK or IDCANCEL.
    int result_ = 0;
};

TForm2::TForm2() = default;
TForm2::~TForm2() = default;

void TForm2::SetChoices(const TOptionSettings& choices) {
    // Each count comes from the item list, so the stored index names an item or is -1.
    choices_.Filter = ClampItemIndex(choices.Filter, static_cast<int>(std::size(ui::FilterItems)));
    choices_.CompressLevel =
        ClampItemIndex(choices.CompressLevel, static_cast<int>(std::size(ui::CompressLevelItems)));
    choices_.InterlaceType =
        ClampItemIndex(choices.InterlaceType, static_cast<int>(std::size(ui::InterlaceItems)));
    choices_.AdjustTimeStamp = choices.AdjustTimeStamp;
}

// Built from the stored choices, which ShowModal refreshes each time the dialog closes.
TConvertOptions TForm2::OptionsSnapshot() const {
    return OptionsFromItemIndexes(choices_.Filter, choices_.CompressLevel, choices_.InterlaceType,
                                  choices_.AdjustTimeStamp);
}

bool TForm2::ShowModal(HWND owner) {
    // The TWindow lives to the end of this function, so Shown still reads existing controls. Its
    // destructor then re-enables the owner and destroys the window.
    TWindow window(owner, choices_);
    const bool ok = window.Run();
    // The choices are taken whether the dialog ended with OK or not.
    choices_ = window.Shown();
    return ok;
}

}  // namespace kelvo
