// kelvo-convert's entry point where arguments already are the file system's bytes.
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/program.h"
#include "platform/rewrite_backup.h"

int main(int argc, char** argv) {
    for (const std::string& line : kelvo::RestoreInterruptedRewrites()) std::cerr << line << '\n';
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return kelvo::KelvoConvert(args);
}
