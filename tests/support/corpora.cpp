/*
 * Finds the test corpora: the environment variable overrides the build-time path, and presence
 * means a bmpsuite subdirectory.
 */
#include "tests/support/corpora.h"

#include <cstdlib>

namespace kelvo::test {

std::filesystem::path CorporaDir() {
    if (const char* dir = std::getenv("KELVO_CORPORA_DIR")) return dir;
    return KELVO_CORPORA_DIR;
}

bool HaveCorpora() {
    return std::filesystem::is_directory(CorporaDir() / "bmpsuite");
}

}  // namespace kelvo::test
