#include "cli/file_collection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/file_names.h"

namespace kelvo {

namespace {

namespace fs = std::filesystem;

bool IsDirectory(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// False when the folder cannot be walked at all.
bool AddBitmapFilesBelow(const std::string& folder, std::vector<std::string>& files) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) return false;
    std::vector<std::string> found;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code ignored;
        const std::string path = it->path().string();
        if (IsBitmapFileName(path) && !it->is_directory(ignored)) found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

}  // namespace

std::vector<std::string> CollectFiles(const std::vector<std::string>& arguments, bool recursive) {
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (IsDirectory(argument)) {
            // A folder that is not walked goes to the list, so its failure is reported.
            if (!recursive || !AddBitmapFilesBelow(argument, files)) files.push_back(argument);
        } else if (IsBitmapFileName(argument)) {
            files.push_back(argument);
        }
    }
    return files;
}

}  // namespace kelvo
