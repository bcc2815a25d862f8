// kelvo-convert's entry point on Windows: the arguments arrive as UTF-16 and
// are handed on as UTF-8, so names outside the ANSI code page stay whole.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console_streams.h"
#include "cli/program.h"
#include "platform/rewrite_backup.h"
#include "platform/wide_text.h"

int wmain(int argc, wchar_t** argv) {
    const kelvo::TConsoleStreams console;
    // Names on standard input (--files-from -) are bytes: no CR LF translation,
    // and no end of input at a Ctrl+Z byte.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    for (const std::string& line : kelvo::RestoreInterruptedRewrites()) std::cerr << line << '\n';
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(kelvo::WideToUtf8(argv[i]));
    const std::vector<std::string_view> views(args.begin(), args.end());
    return kelvo::KelvoConvert(views);
}
