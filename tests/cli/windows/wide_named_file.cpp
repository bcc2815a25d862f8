/*
 * Writes test files through CreateFileW with the UTF-8 path turned into a system path, so names
 * outside the code page reach the disk intact.
 */
#include "tests/cli/windows/wide_named_file.h"

#include <windows.h>

#include "platform/wide_text.h"

namespace kelvo::test {

bool WriteWideNamedFile(const std::string& utf8Path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(SystemPath(utf8Path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure even when WriteFile succeeds.
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    return ::CloseHandle(file) && ok;
}

}  // namespace kelvo::test
