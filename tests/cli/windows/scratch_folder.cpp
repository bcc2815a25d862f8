/*
 * Gives each test its own folder under the system temporary folder, named from the process id and
 * a process-wide counter so parallel processes and several instances in one process never share a
 * name. The folder is created in the constructor and removed with its contents in the destructor.
 * File turns UTF-8 names into paths inside it, and WriteWideNamedFile writes test files through
 * the wide Win32 call.
 */
#include "tests/cli/windows/scratch_folder.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "cli/utf8_path.h"
#include "platform/wide_text.h"

namespace kelvo::test {

namespace {

// Atomic so that folders created on several threads still each take a distinct number.
std::atomic<int> folders{0};

}  // namespace

ScratchFolder::ScratchFolder() {
    const std::string name =
        "kelvo-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(folders++);
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // Removal errors are swallowed, since a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::File(const std::string& name) const {
    return Utf8FromPath(path_ / PathFromUtf8(name));
}

bool WriteWideNamedFile(const std::string& utf8Path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(SystemPath(utf8Path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure even when WriteFile returns success.
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    return ::CloseHandle(file) && ok;
}

}  // namespace kelvo::test
