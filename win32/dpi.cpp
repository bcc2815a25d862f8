/*
 * Places controls and sizes frames from 96-dpi design values at a given resolution.
 */
#include "win32/dpi.h"

namespace kelvo {

void PlaceControl(HWND control, const TDesignRect& rect, UINT dpi) {
    ::SetWindowPos(control, nullptr, Scaled(rect.Left, dpi), Scaled(rect.Top, dpi),
                   Scaled(rect.Width, dpi), Scaled(rect.Height, dpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE FrameSizeForClient(int width, int height, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
    RECT rect{0, 0, width, height};
    ::AdjustWindowRectExForDpi(&rect, style, menu, exStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace kelvo
