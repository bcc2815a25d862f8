/*
 * Leaves every name unchanged, since the shell has already expanded any wildcards.
 */
#include "cli/path_patterns.h"

namespace kelvo {

std::vector<std::string> ExpandPathPatterns(const std::vector<std::string>& names) {
    return names;
}

}  // namespace kelvo
