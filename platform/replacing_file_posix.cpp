#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_delimiters.h"
#include "platform/replacing_file_system.h"

namespace kelvo::replacing {

namespace {

// The file a chain of symbolic links ends at, so that writing replaces that
// file and the links stay links. A name that is not a link is its own end;
// too long a chain is left for the write to fail on.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) return path;
        to.resize(static_cast<std::size_t>(n));
        path = to.front() == '/' ? to : path.substr(0, NameStart(path)) + to;
    }
    return path;
}

}  // namespace

TTarget InspectTarget(const std::string& target) {
    TTarget found;
    found.file = FollowLinks(target);
    struct stat existing {};
    found.exists = ::stat(found.file.c_str(), &existing) == 0;
    if (!found.exists) return found;
    if (S_ISDIR(existing.st_mode))
        found.refusal = EISDIR;
    else if ((existing.st_mode & 0222) == 0 || ::access(found.file.c_str(), W_OK) != 0)
        found.refusal = EACCES;
    found.mode = existing.st_mode & 07777;
    found.owner = existing.st_uid;
    found.group = existing.st_gid;
    return found;
}

unsigned ProcessId() {
    return static_cast<unsigned>(::getpid());
}

// The mode 0666 lets the umask decide, as for any new file.
int CreateNewFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

bool AlreadyExists(int error) {
    return error == EEXIST;
}

bool FolderRefused(int error) {
    return error == EACCES || error == EPERM;
}

void RemoveFile(const std::string& path) noexcept {
    ::unlink(path.c_str());
}

int PutInPlace(const std::string& temporary, const TTarget& target) {
    if (target.exists) {
        // The new file takes the old one's place with its permissions and owner.
        ::chmod(temporary.c_str(), target.mode);
        if (::chown(temporary.c_str(), target.owner, target.group) != 0) {
            // Only the superuser may give a file away; keeping ours is fine.
        }
    }
    return ::rename(temporary.c_str(), target.file.c_str()) == 0 ? 0 : errno;
}

}  // namespace kelvo::replacing
