/*
 * Windows whole-file transfers: the file pointer is first moved to the start, then ReadFile or
 * WriteFile is called in chunks of at most 2^30 bytes until the count is reached. Any failure
 * returns GetLastError's code.
 */
#include <algorithm>

#include "platform/whole_transfers.h"

namespace kelvo {

namespace {

// ReadFile and WriteFile take at most a DWORD's worth at a time.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

bool ToStart(HANDLE file) {
    const LARGE_INTEGER start{};
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

int LastError() {
    return static_cast<int>(::GetLastError());
}

}  // namespace

int WriteFromStart(TSystemFile file, const void* content, std::size_t size) {
    if (!ToStart(file)) return LastError();
    const auto* bytes = static_cast<const char*>(content);
    std::size_t done = 0;
    while (done < size) {
        const auto chunk = static_cast<DWORD>(std::min(size - done, kMostAtOnce));
        DWORD n = 0;
        if (!::WriteFile(file, bytes + done, chunk, &n, nullptr)) return LastError();
        // A write that reports success but moves nothing would repeat forever, so it ends with a
        // write-fault code.
        if (n == 0) return ERROR_WRITE_FAULT;
        done += n;
    }
    return 0;
}

int ReadFromStart(TSystemFile file, std::string& content) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || !ToStart(file)) return LastError();
    content.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < content.size()) {
        const auto chunk = static_cast<DWORD>(std::min(content.size() - done, kMostAtOnce));
        DWORD n = 0;
        if (!::ReadFile(file, content.data() + done, chunk, &n, nullptr)) return LastError();
        // Zero bytes means the file ended before the size taken earlier; the string is cut to what
        // actually arrived.
        if (n == 0) break;
        done += n;
    }
    content.resize(done);
    return 0;
}

}  // namespace kelvo
