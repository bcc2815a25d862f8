#include <windows.h>

#include <climits>

#include "cli/wide_text.h"

namespace kelvo {

namespace {

int Length(std::size_t size) {
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// How many bytes the sequence led by `lead` holds; 1 for a byte that leads none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = Length(text.size());
    std::wstring wide(::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), Length(wide.size()));
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = Length(text.size());
    std::string bytes(
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), Length(bytes.size()),
                          nullptr, nullptr);
    return bytes;
}

std::size_t WholeUtf8Length(std::string_view bytes) {
    // A sequence is at most 4 bytes, so only the last 3 can start an unfinished one.
    const std::size_t from = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t i = bytes.size(); i > from; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i - 1]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t length = SequenceLength(byte);
        return i - 1 + length > bytes.size() ? i - 1 : bytes.size();
    }
    return bytes.size();
}

}  // namespace kelvo
