#include "win32/form_placement.h"

namespace kelvo {

namespace {

// The system keeps a window's restored frame relative to the work area of its
// monitor (a task bar on the top or left edge moves it); the settings file
// keeps screen coordinates, the same whether the window was maximized or not.
POINT WorkAreaOffset(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return {0, 0};
    return {info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

TFormPlacement FromRect(bool maximized, const RECT& frame) {
    return {maximized, frame.top, frame.left, frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace

TFormPlacement PlacementOf(HWND form) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(form, &placement);
    const bool maximized =
        placement.showCmd == SW_SHOWMAXIMIZED ||
        (placement.showCmd == SW_SHOWMINIMIZED && (placement.flags & WPF_RESTORETOMAXIMIZED));
    if (placement.showCmd == SW_SHOWNORMAL) {
        RECT frame{};
        ::GetWindowRect(form, &frame);
        return FromRect(maximized, frame);
    }
    RECT frame = placement.rcNormalPosition;
    const POINT offset = WorkAreaOffset(::MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST));
    ::OffsetRect(&frame, offset.x, offset.y);
    return FromRect(maximized, frame);
}

void SaveFormPlacement(const std::string& fileName, std::string_view section, HWND form) {
    TIniFile ini(fileName);
    WritePlacement(ini, section, PlacementOf(form));
}

TFormPlacement LoadFormPlacement(const std::string& fileName, std::string_view section,
                                 const TFormPlacement& current) {
    TFormPlacement placement = ReadPlacement(TIniFile(fileName), section, current);
    FitToScreen(placement, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    return placement;
}

void ShowWithPlacement(HWND form, const TFormPlacement& placement) {
    RECT frame{placement.Left, placement.Top, placement.Left + placement.Width,
               placement.Top + placement.Height};
    const POINT offset = WorkAreaOffset(::MonitorFromRect(&frame, MONITOR_DEFAULTTOPRIMARY));
    ::OffsetRect(&frame, -offset.x, -offset.y);
    WINDOWPLACEMENT shown{};
    shown.length = sizeof shown;
    // Shown in its normal frame first, then maximized: a window manager on X
    // (under Wine) learns where to restore the window only from the frame it
    // was first shown in, and would otherwise restore it to a place of its own.
    shown.showCmd = SW_SHOWNORMAL;
    shown.rcNormalPosition = frame;
    ::SetWindowPlacement(form, &shown);
    if (placement.Maximized) ::ShowWindow(form, SW_SHOWMAXIMIZED);
}

}  // namespace kelvo
