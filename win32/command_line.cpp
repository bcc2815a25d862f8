/*
 * Reports, as UTF-8, the program's own path and the files named on its command line. The command
 * line is split by the shell's rules and each argument converted, then handed as a C-style array
 * to CommandLineFiles along with the current folder.
 */
#include "win32/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "core/command_line_files.h"
#include "win32/wide_text.h"
#include "win32/win32_handles.h"

namespace kelvo {

std::string ExecutablePath() {
    // Long paths do not fit MAX_PATH; grow until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the name was cut short, so the buffer doubles,
        // e.g. from 260 to 520; a failed call returns 0 and yields an empty path.
        if (length < path.size()) {
            path.resize(length);
            return Utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> CommandLineFileNames() {
    int argc = 0;
    const TLocalMemory<LPWSTR> wide(::CommandLineToArgvW(::GetCommandLineW(), &argc));
    if (!wide) return {};
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8FromWide(wide.get()[i]));
    std::vector<const char*> argv;
    // The pointers point into `arguments`, which must outlive `argv`.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return CommandLineFiles(argc, argv.data(), CurrentFolder());
}

}  // namespace kelvo
