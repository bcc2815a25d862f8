/*
 * Makes each argument after the program's name absolute against `folder`, keeping their order;
 * argv[0] is left out.
 */
#include "core/command_line_files.h"

namespace kelvo {

std::vector<std::string> CommandLineFiles(int argc, const char* const* argv,
                                          std::string_view folder) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.push_back(AbsoluteFileName(argv[i], folder));
    return files;
}

}  // namespace kelvo
