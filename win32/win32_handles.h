// Owners of the window system's handles: each releases its handle the way the
// system asks for that kind, on every way out.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace kelvo {

template <typename Handle, auto Release>
struct THandleReleaser {
    using pointer = Handle;
    void operator()(Handle handle) const noexcept {
        if (handle) Release(handle);
    }
};

template <typename Handle, auto Release>
using TUniqueHandle =
    std::unique_ptr<std::remove_pointer_t<Handle>, THandleReleaser<Handle, Release>>;

namespace detail {
inline void DeleteGdiObject(HGDIOBJ object) noexcept {
    ::DeleteObject(object);
}
inline void DestroyWindowHandle(HWND window) noexcept {
    ::DestroyWindow(window);
}
inline void DestroyIconHandle(HICON icon) noexcept {
    ::DestroyIcon(icon);
}
inline void DestroyMenuHandle(HMENU menu) noexcept {
    ::DestroyMenu(menu);
}
inline void DestroyAcceleratorTable(HACCEL table) noexcept {
    ::DestroyAcceleratorTable(table);
}
inline void FreeLocal(void* memory) noexcept {
    ::LocalFree(memory);
}
inline void ReleaseHook(HHOOK hook) noexcept {
    ::UnhookWindowsHookEx(hook);
}
}  // namespace detail

using TWindowHandle = TUniqueHandle<HWND, detail::DestroyWindowHandle>;
using TFontHandle = TUniqueHandle<HFONT, detail::DeleteGdiObject>;
using TIconHandle = TUniqueHandle<HICON, detail::DestroyIconHandle>;
// A menu not (or no longer) attached to a window.
using TMenuHandle = TUniqueHandle<HMENU, detail::DestroyMenuHandle>;
using TAcceleratorHandle = TUniqueHandle<HACCEL, detail::DestroyAcceleratorTable>;
using THookHandle = TUniqueHandle<HHOOK, detail::ReleaseHook>;
template <typename T>
using TLocalMemory = TUniqueHandle<T*, detail::FreeLocal>;

}  // namespace kelvo
