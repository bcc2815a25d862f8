/*
 * Routes std::cout and std::cerr through buffers that collect bytes and hand them to a standard
 * handle in batches. Each buffer flushes once 4096 bytes are pending, on sync, and when it is
 * destroyed. On a console it converts the pending UTF-8, up to the last whole character, to UTF-16
 * and writes it with WriteConsoleW; elsewhere it writes the bytes unchanged with WriteFile.
 * TConsoleStreams moves both streams onto its two buffers when built and puts the old buffers back
 * when destroyed.
 */
#include "cli/console_streams.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "cli/utf8_cut.h"

namespace kelvo {

namespace {

// Large enough that a line seldom needs two writes, small enough for the
// console's own buffer.
constexpr std::size_t kFlushSize = 4096;

// GetConsoleMode fails on a file or pipe, so redirected output and a missing standard handle both
// take the byte path.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

bool WriteAll(HANDLE handle, const char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        // The count is capped at INT_MAX so it fits WriteFile's DWORD; a write of zero bytes ends
        // the loop as a failure instead of spinning.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, INT_MAX));
        if (!::WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// Ill-formed bytes (a name list is read as it stands) show as U+FFFD rather
// than take the whole line with them.
std::wstring ConsoleText(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    // The first call only measures the UTF-16 length; the second fills a string of that length.
    std::wstring text(::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(),
                          static_cast<int>(text.size()));
    return text;
}

bool WriteAllToConsole(HANDLE handle, const std::wstring& text) {
    const wchar_t* chars = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, kFlushSize));
        if (!::WriteConsoleW(handle, chars, chunk, &written, nullptr) || written == 0) return false;
        chars += written;
        size -= written;
    }
    return true;
}

}  // namespace

TConsoleStreamBuf::TConsoleStreamBuf(HANDLE handle)
    : handle_(handle), console_(IsConsole(handle)) {}

TConsoleStreamBuf::~TConsoleStreamBuf() {
    Flush();
}

TConsoleStreamBuf::int_type TConsoleStreamBuf::overflow(int_type c) {
    // End of file is not a character to store; not_eof reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (pending_.size() >= kFlushSize && !Flush()) return traits_type::eof();
    return c;
}

std::streamsize TConsoleStreamBuf::xsputn(const char* text, std::streamsize count) {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.size() >= kFlushSize && !Flush()) return 0;
    return count;
}

int TConsoleStreamBuf::sync() {
    return Flush() ? 0 : -1;
}

bool TConsoleStreamBuf::Flush() {
    if (pending_.empty()) return true;
    if (!console_) {
        // Pending bytes are dropped even when the write fails, so a broken pipe does not keep
        // growing the buffer.
        const bool written = WriteAll(handle_, pending_.data(), pending_.size());
        pending_.clear();
        return written;
    }
    // A character split between two writes waits for its last bytes.
    const std::size_t whole = WholeUtf8Length(pending_);
    const bool written =
        WriteAllToConsole(handle_, ConsoleText(std::string_view(pending_).substr(0, whole)));
    pending_.erase(0, whole);
    return written;
}

TConsoleStreams::TConsoleStreams()
    : out_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      err_(::GetStdHandle(STD_ERROR_HANDLE)),
      previousOut_(std::cout.rdbuf(&out_)),
      previousErr_(std::cerr.rdbuf(&err_)) {}

TConsoleStreams::~TConsoleStreams() {
    // The flushes come before the swap back, while the streams still point at these buffers, which
    // are members destroyed after this body.
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(previousOut_);
    std::cerr.rdbuf(previousErr_);
}

}  // namespace kelvo
