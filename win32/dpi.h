// Sizes at the monitor's resolution: the windows are laid out in pixels at 96
// dots per inch and scaled to the resolution of the monitor they are on.
#pragma once

#include <windows.h>

namespace kelvo {

inline constexpr UINT kDesignDpi = USER_DEFAULT_SCREEN_DPI;

constexpr int Scaled(int designPixels, UINT dpi) {
    // Rounded half away from zero, as MulDiv does.
    const long long product = static_cast<long long>(designPixels) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / kDesignDpi);
}

// Left, top, width and height at 96 dots per inch.
struct TDesignRect {
    int Left, Top, Width, Height;
};

// Places `control` in its parent's client area at `dpi`.
void PlaceControl(HWND control, const TDesignRect& rect, UINT dpi);

// The frame size of a window of `style` whose client area is `width` by `height`.
SIZE FrameSizeForClient(int width, int height, DWORD style, DWORD exStyle, bool menu, UINT dpi);

}  // namespace kelvo
