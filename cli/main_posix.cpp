// kelvo-convert's entry point where arguments already are the file system's bytes.
#include <string_view>
#include <vector>

#include "cli/program.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return kelvo::KelvoConvert(args);
}
