// kelvo-convert.exe's standard streams when redirected: the UTF-8 bytes reach
// the file as they were written, however the writes cut them, with LF line
// ends and no code page in between.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cli/console_streams.h"
#include "platform/wide_text.h"
#include "tests/support/temp_dir.h"

namespace kelvo {
namespace {

std::string ReadBytes(const std::string& path) {
    const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(unreadable)";
    std::string bytes(1 << 16, '\0');
    DWORD read = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

class OutputFile {
public:
    explicit OutputFile(const std::string& path)
        : handle_(::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OutputFile() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_;
};

TEST(WindowsConsoleStreams, RedirectedOutputIsTheBytesWritten) {
    test::TempDir scratch;
    const std::string path = scratch.File("出力.txt");
    // A start line, a character cut between two writes, a large block that
    // fills the buffer more than once, and text without a last line end.
    const std::string line = "変換開始#1/2 : 写真 \xF0\x9F\x98\x80.bmp → 写真.png\n";
    const std::string large(10'000, 'x');
    {
        OutputFile file(path);
        ASSERT_NE(file.Handle(), INVALID_HANDLE_VALUE);
        TConsoleStreamBuf buffer(file.Handle());
        std::ostream out(&buffer);
        out << line << std::flush;
        out << "\xE3\x81" << std::flush << "\x82\n";
        out << large << '\n';
        out << "成功 1件";
    }
    EXPECT_EQ(ReadBytes(path), line + "あ\n" + large + "\n成功 1件");
}

}  // namespace
}  // namespace kelvo
