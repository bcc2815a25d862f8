// A temporary directory removed with everything in it at the end of the scope.
#pragma once

#include <filesystem>
#include <string>

namespace kelvo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` inside, in UTF-8 (`name` is UTF-8 too).
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace kelvo::test
