// A folder of its own under the temporary folder for one test, removed with
// everything in it at the end of the scope; names in it as UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace kelvo::test {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The UTF-8 name of `name` in the folder.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Creates a file of these bytes through the wide Win32 call, apart from the
// code under test; false when it cannot.
bool WriteWideNamedFile(const std::string& utf8Path, const std::string& bytes);

}  // namespace kelvo::test
