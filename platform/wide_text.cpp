/*
 * Converts UTF-8 to UTF-16 and back with the system's two-pass calls: the first call measures the
 * output length, and the second fills a string of that size. Empty input, input longer than
 * INT_MAX units, or a failed conversion yields an empty string. SystemPath returns short absolute
 * paths and already prefixed ones unchanged, and expands the rest with GetFullPathNameW. It adds
 * the long-path prefix only when the full form reaches the limit and is absolute.
 */
#include "platform/wide_text.h"

#include <windows.h>

#include <climits>

namespace kelvo {

namespace {

std::wstring ToWide(std::string_view text, DWORD flags) {
    // The system calls take an int length, so longer text cannot be passed.
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
    return ToWide(text, MB_ERR_INVALID_CHARS);
}

std::wstring Utf8ToWideReplacing(std::string_view text) {
    return ToWide(text, 0);
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

namespace {

bool IsSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// "C:\..." or "\\server\share\...", not yet "\\?\..." or a device's "\\.\...".
bool IsAbsolute(const std::wstring& path) {
    const bool drive = path.size() >= 3 && path[1] == L':' && IsSlash(path[2]);
    const bool unc = path.size() >= 3 && IsSlash(path[0]) && IsSlash(path[1]) && path[2] != L'?' &&
                     path[2] != L'.';
    return drive || unc;
}

bool IsPrefixed(const std::wstring& path) {
    return path.size() >= 4 && IsSlash(path[0]) && IsSlash(path[1]) &&
           (path[2] == L'?' || path[2] == L'.') && IsSlash(path[3]);
}

}  // namespace

std::wstring SystemPath(std::string_view path) {
    std::wstring wide = Utf8ToWide(path);
    // Below the limit less room for an 8.3 name, which folders need. A
    // relative path is as long as the current folder makes it.
    constexpr std::size_t kLimit = MAX_PATH - 12;
    // Example: "C:\a\b" is absolute and far under the 248-unit limit, so it is returned as is,
    // without a system call.
    if (wide.empty() || IsPrefixed(wide) || (wide.size() < kLimit && IsAbsolute(wide))) return wide;
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // A result not shorter than the buffer means the full form did not fit, so the path is passed
    // on as given.
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    if (full.size() < kLimit || !IsAbsolute(full)) return wide;
    // A UNC path "\\server\share" drops one leading backslash and becomes "\\?\UNC\server\share".
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC" + full.substr(1);
    return L"\\\\?\\" + full;
}

}  // namespace kelvo
