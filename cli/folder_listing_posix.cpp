/*
 * Answers the folder walk's questions with stat, opendir/readdir and fstatat, returning each
 * failure as errno.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "cli/folder_listing.h"

namespace kelvo {

namespace {

// Lets closedir run on every return out of ListFolder.
struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

TPathStatus LookAtPath(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {errno, false};
    return {0, S_ISDIR(status.st_mode)};
}

int ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
    const std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.c_str()));
    if (!listing) return errno;
    const int descriptor = ::dirfd(listing.get());
    for (;;) {
        // Cleared so that readdir's null return reads as the end (0) unless readdir set an error.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) return errno;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        TFolderEntry found{name, entry->d_type == DT_DIR, entry->d_type == DT_DIR};
        // When d_type does not settle it, one fstatat without following the link decides
        // RealFolder and one following it decides Folder, so a link to a folder ends with false
        // and true.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
                found.RealFolder = S_ISDIR(status.st_mode);
            if (::fstatat(descriptor, name.c_str(), &status, 0) == 0)
                found.Folder = S_ISDIR(status.st_mode);
        }
        entries.push_back(std::move(found));
    }
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // An empty folder gives the name alone.
    if (folder.empty() || folder.ends_with('/')) return folder + name;
    return folder + '/' + name;
}

}  // namespace kelvo
