/*
 * Creates a randomly named folder under the system temporary directory, hands out UTF-8 paths
 * inside it, and deletes it with its contents on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/utf8_path.h"

namespace kelvo::test {

TempDir::TempDir() {
    // Made new, so that two tests running side by side never share one.
    std::random_device random;
    // create_directory returns false when the name already exists, so a clash just tries another
    // name; only after 100 clashes does the constructor throw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "kelvo-test-%08x", static_cast<unsigned>(random()));
        path_ = std::filesystem::temp_directory_path() / name;
        if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("no temporary folder could be made");
}

std::string TempDir::File(const std::string& name) const {
    return Utf8FromPath(path_ / PathFromUtf8(name));
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelvo::test
