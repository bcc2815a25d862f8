/*
 * Creates a folder and its missing parents, and returns 0 or errno. mkdir is tried first; only on
 * ENOENT does MakeFolders recurse on the parent and then retry. An existing folder or an empty
 * path counts as success.
 */
#include <sys/stat.h>

#include <cerrno>

#include "cli/folder_making.h"

namespace kelvo {

namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int MakeFolders(const std::string& folder) {
    if (folder.empty() || IsFolder(folder)) return 0;
    if (::mkdir(folder.c_str(), 0777) == 0) return 0;
    int error = errno;
    if (error == ENOENT) {
        std::string parent = folder;
        while (!parent.empty() && parent.back() == '/') parent.pop_back();
        const auto slash = parent.find_last_of('/');
        // A path with no slash, or with only a leading one such as "/a", has no parent to make, so
        // the ENOENT is returned.
        if (slash == std::string::npos || slash == 0) return error;
        parent.erase(slash);
        if (const int made = MakeFolders(parent); made != 0) return made;
        if (::mkdir(folder.c_str(), 0777) == 0) return 0;
        error = errno;
    }
    // Made by another run at the same moment.
    return error == EEXIST && IsFolder(folder) ? 0 : error;
}

}  // namespace kelvo
