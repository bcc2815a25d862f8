#include "win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <optional>
#include <utility>

#include "core/batch_driver.h"
#include "core/option_settings.h"
#include "core/settings_location.h"
#include "core/window_texts.h"
#include "platform/exceptions.h"
#include "platform/wide_text.h"
#include "win32/dpi.h"
#include "win32/file_drop.h"
#include "win32/font_choice.h"
#include "win32/form_placement.h"
#include "win32/message_boxes.h"
#include "win32/open_files_dialog.h"
#include "win32/options_dialog.h"
#include "win32/resource_ids.h"
#include "win32/single_instance.h"

namespace kelvo {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// The frame before the settings move it, at 96 dots per inch.
constexpr TDesignRect kDesignFrame{202, 114, 561, 363};

enum : int { kOpenCommand = 1, kExitCommand, kOptionsCommand, kStopCommand };
// Runs the oldest queued drop, from the message loop.
constexpr UINT kRunQueuedDrop = WM_APP + 1;
// Ends the program once the last batch has ended.
constexpr UINT kEndProgram = WM_APP + 2;
// Files that arrive this close together make one drop: "Open with" on several
// bitmaps starts a program for each, and each hands its file over.
constexpr UINT_PTR kJoinDropTimer = 1;
constexpr UINT kJoinDropMs = 500;

HMENU CreateMainMenu() {
    const HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, kOpenCommand, (Utf8ToWide(ui::OpenItem) + L"\tCtrl+O").c_str());
    ::AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(file, MF_STRING, kExitCommand, (Utf8ToWide(ui::ExitItem) + L"\tCtrl+Q").c_str());
    const HMENU tools = ::CreatePopupMenu();
    ::AppendMenuW(tools, MF_STRING, kOptionsCommand, Utf8ToWide(ui::OptionsItem).c_str());
    const HMENU menu = ::CreateMenu();
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file),
                  Utf8ToWide(ui::FileMenu).c_str());
    ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(tools),
                  Utf8ToWide(ui::ToolsMenu).c_str());
    return menu;
}

TAcceleratorHandle CreateAccelerators() {
    ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'O', kOpenCommand},
                    {FCONTROL | FVIRTKEY, 'Q', kExitCommand},
                    {FVIRTKEY, VK_ESCAPE, kStopCommand}};
    return TAcceleratorHandle(::CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys))));
}

HICON LoadProgramIcon(UINT dpi, int sizeMetric) {
    const int size = ::GetSystemMetricsForDpi(sizeMetric, dpi);
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                           MAKEINTRESOURCEW(KELVO_ICON_ID), IMAGE_ICON, size, size,
                                           LR_DEFAULTCOLOR));
}

}  // namespace

TForm1::TForm1(TForm2& form2) : form2_(form2), accelerators_(CreateAccelerators()) {
    static const ATOM windowClass = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = Procedure;
        description.hInstance = ::GetModuleHandleW(nullptr);
        description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        description.hIcon = ::LoadIconW(description.hInstance, MAKEINTRESOURCEW(KELVO_ICON_ID));
        description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        description.lpszClassName = kMainWindowClass;
        return ::RegisterClassExW(&description);
    }();
    (void)windowClass;

    const UINT dpi = ::GetDpiForSystem();
    TMenuHandle menu(CreateMainMenu());
    // The window procedure takes the handle into window_ as the window is made.
    ::CreateWindowExW(0, kMainWindowClass, Utf8ToWide(ui::MainCaption).c_str(), kStyle,
                      Scaled(kDesignFrame.Left, dpi), Scaled(kDesignFrame.Top, dpi),
                      Scaled(kDesignFrame.Width, dpi), Scaled(kDesignFrame.Height, dpi), nullptr,
                      menu.get(), ::GetModuleHandleW(nullptr), this);
    if (!window_) throw Exception("CreateWindowExW");
    (void)menu.release();
    const HWND window = window_.get();

    memo1_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Utf8ToWide(ui::InitialLog).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                   ES_AUTOVSCROLL | ES_NOHIDESEL,
                               0, 0, 0, 0, window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // The log grows with every batch; the default limit would stop it at 32K characters.
    ::SendMessageW(memo1_, EM_SETLIMITTEXT, 0, 0);
    status_ = std::make_unique<TBatchStatusArea>(window, kStopCommand);
    ApplyDpi(::GetDpiForWindow(window));
    ::DragAcceptFiles(window, TRUE);
}

TForm1::~TForm1() {
    // Its last messages still find every member.
    window_.reset();
}

void TForm1::InitializeFromSettings(const std::string& executablePath) {
    IniFileName = LocateSettingsFile(executablePath);
    placement_ = LoadFormPlacement(IniFileName, settings::DesktopSection, PlacementOf(Handle()));
    LoadOptions();
}

void TForm1::Show() {
    ShowWithPlacement(Handle(), placement_);
    ::UpdateWindow(Handle());
}

void TForm1::DropFilesWhenShown(std::vector<std::string> fnames) {
    JoinDrop(fnames);
}

int TForm1::RunMessageLoop() {
    MSG message;
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) > 0) Dispatch(message);
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

void TForm1::Dispatch(MSG& message) {
    if (window_ && ::TranslateAcceleratorW(Handle(), accelerators_.get(), &message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void TForm1::FileDrop1DropFiles(int /*X*/, int /*Y*/, const std::vector<std::string>& fnames) {
    // A window that is finishing takes no new work.
    if (finishing_) return;
    try {
        RunBatch(*this, form2_.OptionsSnapshot(), fnames);
    } catch (const std::exception& e) {
        ShowError(Handle(), e.what());
    }
}

// The handler runs from the message loop, after the drop has been released.
void TForm1::QueueDrop(std::vector<std::string> fnames) {
    queuedDrops_.push_back(std::move(fnames));
    ::PostMessageW(Handle(), kRunQueuedDrop, 0, 0);
}

// Each arrival waits the join time again, so a burst becomes one drop.
void TForm1::JoinDrop(const std::vector<std::string>& fnames) {
    if (fnames.empty()) return;
    joiningDrop_.insert(joiningDrop_.end(), fnames.begin(), fnames.end());
    ::SetTimer(Handle(), kJoinDropTimer, kJoinDropMs, nullptr);
}

// Files another Kelvo handed over: the window comes forward and takes them
// unless it is finishing, which tells the other program to show its own.
bool TForm1::TakeHandedOverFiles(const COPYDATASTRUCT& message) {
    std::optional<std::vector<std::string>> fnames = DecodeHandOver(message);
    if (!fnames || finishing_) return false;
    if (::IsIconic(Handle())) ::ShowWindow(Handle(), SW_RESTORE);
    ::SetForegroundWindow(Handle());
    JoinDrop(*fnames);
    return true;
}

void TForm1::RunQueuedDrop() {
    if (queuedDrops_.empty()) return;
    const std::vector<std::string> fnames = std::move(queuedDrops_.front());
    queuedDrops_.pop_front();
    FileDrop1DropFiles(0, 0, fnames);
}

bool TForm1::FormCloseQuery() {
    try {
        CreateSettingsFolder(IniFileName);
        SaveFormPlacement(IniFileName, settings::DesktopSection, Handle());
        return true;
    } catch (const std::exception& e) {
        // Said once, with the window kept for the user to act on it; a later
        // close ends the program even while the file still cannot be written.
        if (unsavedPlacementReported_) return true;
        unsavedPlacementReported_ = true;
        ShowError(Handle(), e.what());
        return false;
    }
}

void TForm1::Exit1Click() {
    EndWhenIdle();
}

// Now, or once the running batch has ended, in sight and stoppable.
void TForm1::EndWhenIdle() {
    if (!status_->Running()) {
        ::DestroyWindow(Handle());
        return;
    }
    finishing_ = true;
    ::SetWindowTextW(Handle(), Utf8ToWide(ui::FinishingCaption).c_str());
    ::DragAcceptFiles(Handle(), FALSE);
    ::EnableMenuItem(::GetMenu(Handle()), kOpenCommand, MF_BYCOMMAND | MF_GRAYED);
}

void TForm1::Open1Click() {
    const std::vector<std::string> fnames = ChooseBitmapFiles(Handle());
    if (!fnames.empty()) FileDrop1DropFiles(0, 0, fnames);
}

void TForm1::O1Click() {
    try {
        LoadOptions();
        if (form2_.ShowModal(Handle())) SaveOptions();
    } catch (const std::exception& e) {
        ShowError(Handle(), e.what());
    }
}

void TForm1::LoadOptions() {
    form2_.SetChoices(ReadOptionSettings(TIniFile(IniFileName)));
}

void TForm1::SaveOptions() {
    CreateSettingsFolder(IniFileName);
    TIniFile ini(IniFileName);
    WriteOptionSettings(ini, form2_.Choices());
}

void TForm1::AppendLog(const std::string& line) {
    const int end = ::GetWindowTextLengthW(memo1_);
    ::SendMessageW(memo1_, EM_SETSEL, end, end);
    const std::wstring text = L"\r\n" + Utf8ToWideReplacing(line);
    ::SendMessageW(memo1_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(memo1_, EM_SCROLLCARET, 0, 0);
}

bool TForm1::Ask(const std::string& question) {
    return AskYesNo(Handle(), question);
}

void TForm1::Warn(const std::string& warning) {
    ShowWarning(Handle(), warning);
}

void TForm1::BeginBusyCursor() {
    if (busyDepth_++ == 0) ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

void TForm1::EndBusyCursor() {
    if (busyDepth_ > 0 && --busyDepth_ == 0) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
}

void TForm1::ProcessPendingEvents() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that runs the program.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

std::string TForm1::DecimalSeparator() const {
    wchar_t separator[8]{};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return ".";
    return WideToUtf8(separator);
}

void TForm1::BeginBatchStatus() {
    status_->BeginBatch();
    Layout();
}

void TForm1::ShowBatchProgress(const TBatchProgress& progress) {
    status_->Show(progress);
}

void TForm1::EndBatchStatus() {
    status_->EndBatch();
    Layout();
    if (finishing_ && !status_->Running()) ::PostMessageW(Handle(), kEndProgram, 0, 0);
}

bool TForm1::StopRequested() const {
    return status_->StopRequested();
}

void TForm1::Layout() {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const RECT log = status_->Layout(client, ::GetDpiForWindow(Handle()));
    ::MoveWindow(memo1_, log.left, log.top, log.right - log.left, log.bottom - log.top, TRUE);
}

void TForm1::ApplyDpi(UINT dpi) {
    font_ = CreateFormFont(dpi);
    ::SendMessageW(memo1_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    status_->SetFont(font_.get());
    TIconHandle smallIcon(LoadProgramIcon(dpi, SM_CXSMICON));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
    smallIcon_ = std::move(smallIcon);
    Layout();
}

void TForm1::Command(int id) {
    switch (id) {
        case kOpenCommand:
            if (!finishing_) Open1Click();
            break;
        case kExitCommand:
            Exit1Click();
            break;
        case kOptionsCommand:
            O1Click();
            break;
        case kStopCommand:
            status_->RequestStop();
            break;
    }
}

LRESULT CALLBACK TForm1::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<TForm1*>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Known before CreateWindowExW returns: messages come before that.
        self->window_.reset(window);
    }
    auto* self = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        (void)self->window_.release();
    }
    return self->HandleMessage(window, message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam));
            return 0;
        case WM_DROPFILES: {
            TDroppedFiles dropped = TakeDroppedFiles(reinterpret_cast<HDROP>(wParam));
            if (!finishing_) QueueDrop(std::move(dropped.Names));
            return 0;
        }
        case kRunQueuedDrop:
            RunQueuedDrop();
            return 0;
        case WM_COPYDATA:
            return TakeHandedOverFiles(*reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE
                                                                                         : FALSE;
        case WM_TIMER:
            if (wParam != kJoinDropTimer) break;
            // While a dialog or a question is open the files wait for it, as
            // a drop would: the window takes none then.
            if (!::IsWindowEnabled(window)) return 0;
            ::KillTimer(window, kJoinDropTimer);
            if (!finishing_ && !joiningDrop_.empty()) QueueDrop(std::exchange(joiningDrop_, {}));
            return 0;
        case kEndProgram:
            ::DestroyWindow(window);
            return 0;
        case WM_SIZE:
            if (memo1_) Layout();
            return 0;
        case WM_SETFOCUS:
            if (memo1_) ::SetFocus(memo1_);
            return 0;
        case WM_SETCURSOR:
            if (busyDepth_ > 0 && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_CTLCOLORSTATIC:
            // The read-only log keeps the background of text, as the Linux window's does.
            if (reinterpret_cast<HWND>(lParam) == memo1_) {
                const HDC dc = reinterpret_cast<HDC>(wParam);
                ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
                ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
                return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
            }
            break;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            ApplyDpi(HIWORD(wParam));
            return 0;
        }
        case WM_CLOSE:
            if (FormCloseQuery()) EndWhenIdle();
            return 0;
        case WM_QUERYENDSESSION:
            // The session may end: a running batch is stopped when it does.
            return TRUE;
        case WM_ENDSESSION:
            // The process may be ended once this returns: the conversions
            // under way stop here and remove their temporary files; old PNGs
            // stay. The batch itself ends, as by 中止, if the process lives on.
            if (wParam && status_->Running()) {
                status_->RequestStop();
                StopRunningBatches();
            }
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kelvo
