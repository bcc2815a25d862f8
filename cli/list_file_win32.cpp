/*
 * Reads a whole name list into bytes with ReadFile, in 64 KiB chunks, and returns 0 or a
 * GetLastError code. The source is the standard input handle for "-", otherwise a file opened for
 * reading. Standard input is borrowed and is never closed.
 */
#include <windows.h>

#include "cli/list_file.h"
#include "platform/wide_text.h"

namespace kelvo {

namespace {

class FileHandle {
public:
    FileHandle(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
    ~FileHandle() {
        if (owned_ && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
    bool owned_;
};

HANDLE OpenList(const std::string& source) {
    const std::wstring path = SystemPath(source);
    // An empty conversion of the name sets ERROR_INVALID_NAME itself, so the GetLastError in
    // ReadListFile reports that.
    if (path.empty()) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int ReadListFile(const std::string& source, std::string& bytes) {
    const bool input = source == "-";
    const FileHandle file(input ? ::GetStdHandle(STD_INPUT_HANDLE) : OpenList(source), !input);
    // GetStdHandle can give null when the process has no standard input, besides
    // INVALID_HANDLE_VALUE on failure.
    if (file.Get() == INVALID_HANDLE_VALUE || file.Get() == nullptr)
        return static_cast<int>(::GetLastError());
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            // The writing end of a pipe closed: the end of the list.
            return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF
                       ? 0
                       : static_cast<int>(error);
        }
        // A successful read of zero bytes is end of file.
        if (got == 0) return 0;
        bytes.append(buffer, got);
    }
}

}  // namespace kelvo
