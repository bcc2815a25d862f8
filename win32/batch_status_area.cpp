/*
 * Manages a strip at the bottom of the main window with counts, a progress bar and a stop button.
 * BeginBatch and EndBatch nest by counting, so only the outermost pair resets, shows and hides the
 * controls. While a batch runs, Layout places the controls and takes the strip's height off the
 * client rectangle; RequestStop latches one stop request until the batch ends.
 */
#include "win32/batch_status_area.h"

#include <commctrl.h>

#include <string>

#include "core/window_texts.h"
#include "platform/exceptions.h"
#include "platform/wide_text.h"
#include "win32/dpi.h"

namespace kelvo {

namespace {

// Sizes in design pixels at 96 DPI, scaled by Layout.
constexpr int kHeight = 28;
constexpr int kMargin = 3;
constexpr int kCountsWidth = 150;
constexpr int kButtonWidth = 110;
// The bar runs from 0 to 1000, so Show's Permille maps onto it directly.
constexpr int kBarRange = 1000;

// Children start at zero size and without WS_VISIBLE; Layout and SetVisible place and show them
// later.
HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id) {
    return ::CreateWindowExW(0, className, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

TBatchStatusArea::TBatchStatusArea(HWND parent, int stopCommand)
    : counts_(CreateChild(parent, L"STATIC", L"", SS_LEFT | SS_CENTERIMAGE, -1)),
      bar_(CreateChild(parent, PROGRESS_CLASSW, L"", 0, -1)),
      stopButton_(CreateChild(parent, L"BUTTON", Utf8ToWide(ui::StopButton).c_str(), BS_PUSHBUTTON,
                              stopCommand)) {
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, kBarRange);
}

void TBatchStatusArea::BeginBatch() {
    // The counter rises on every call, but only the first one resets and shows the strip.
    if (depth_++ > 0) return;
    ::SetWindowTextW(counts_, L"");
    ::SendMessageW(bar_, PBM_SETPOS, 0, 0);
    ::SetWindowTextW(stopButton_, Utf8ToWide(ui::StopButton).c_str());
    ::EnableWindow(stopButton_, TRUE);
    SetVisible(true);
}

void TBatchStatusArea::EndBatch() {
    // An EndBatch at depth 0 is ignored; only the one that closes the outermost batch clears the
    // stop request and hides the strip.
    if (depth_ == 0 || --depth_ > 0) return;
    stopRequested_ = false;
    SetVisible(false);
}

void TBatchStatusArea::Show(const TBatchProgress& progress) {
    const std::string done = std::to_string(progress.Done);
    const std::string total = std::to_string(progress.Total);
    // The failure count appears only when it is not zero, through the other text.
    const std::string counts = progress.Failed == 0
                                   ? FormatText(ui::BatchCounts, {done, total})
                                   : FormatText(ui::BatchCountsWithFailures,
                                                {done, total, std::to_string(progress.Failed)});
    ::SetWindowTextW(counts_, Utf8ToWideReplacing(counts).c_str());
    ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(progress.Permille), 0);
}

void TBatchStatusArea::RequestStop() {
    // With no batch running, or a stop already asked for, nothing changes; disabling the button
    // keeps it from being pressed twice.
    if (!Running() || stopRequested_) return;
    stopRequested_ = true;
    ::EnableWindow(stopButton_, FALSE);
    ::SetWindowTextW(stopButton_, Utf8ToWide(ui::Stopping).c_str());
}

RECT TBatchStatusArea::Layout(RECT client, UINT dpi) const {
    if (!Running()) return client;
    const int height = Scaled(kHeight, dpi);
    const int margin = Scaled(kMargin, dpi);
    // At 96 DPI the strip is 28 px high and the controls 22 px, starting 25 px above the bottom;
    // at 144 DPI margin 3 scales to 5 and height to 42, leaving 32.
    const int top = client.bottom - height + margin;
    const int inner = height - 2 * margin;
    const int countsWidth = Scaled(kCountsWidth, dpi);
    const int buttonWidth = Scaled(kButtonWidth, dpi);
    const int buttonLeft = client.right - margin - buttonWidth;
    const int barLeft = client.left + margin + countsWidth;
    const auto place = [&](HWND control, int left, int width) {
        ::SetWindowPos(control, nullptr, left, top, width < 0 ? 0 : width, inner,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(counts_, client.left + margin, countsWidth);
    // The bar fills the gap between counts and button; on a narrow window that width goes negative
    // and place turns it into zero.
    place(bar_, barLeft, buttonLeft - margin - barLeft);
    place(stopButton_, buttonLeft, buttonWidth);
    // The rest of the window is laid out in what remains above the strip.
    client.bottom -= height;
    return client;
}

void TBatchStatusArea::SetFont(HFONT font) const {
    // The bar shows no text and gets no font.
    for (HWND control : {counts_, stopButton_})
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TBatchStatusArea::SetVisible(bool visible) const {
    for (HWND control : {counts_, bar_, stopButton_})
        ::ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace kelvo
