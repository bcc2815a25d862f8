#include <cerrno>
#include <cstdio>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/path_delimiters.h"
#include "platform/replacing_file_system.h"
#include "platform/rewrite_backup.h"
#include "platform/stop_signals.h"
#include "platform/whole_transfers.h"

namespace kelvo::replacing {

namespace {

constexpr int kMostLinks = 40;  // the system's own limit for one path

std::string FolderOf(const std::string& path) {
    const std::string folder = path.substr(0, NameStart(path));
    return folder.empty() ? "." : folder;
}

// The system's rule for links in shared folders: a link in a folder that is
// sticky and writable by everyone is followed only when it belongs to the one
// following it or to the folder's owner, so that nobody can plant a link there
// that leads another user's writes to that user's own files.
bool MayFollow(const std::string& link, const struct stat& linkStatus) {
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return true;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid;
}

// The file a chain of symbolic links ends at, so that writing replaces that
// file and the links stay links; each link on the way must pass MayFollow.
// A name that is not a link is its own end. 0, or the error that stops it.
int FollowLinks(std::string& path) {
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (!MayFollow(path, st)) return kForeignLink;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= to.size()) return 0;
        to.resize(static_cast<std::size_t>(n));
        path = to.front() == '/' ? to : path.substr(0, NameStart(path)) + to;
    }
    return ELOOP;
}

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// `content` from the start of the file, the file cut to its length, all on disk.
int WriteWhole(int fd, const void* content, std::size_t size) {
    int error = WriteFromStart(fd, content, size);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    return error;
}

}  // namespace

TTarget InspectTarget(const std::string& target) {
    TTarget found;
    found.file = target;
    found.refusal = FollowLinks(found.file);
    if (found.refusal != 0) return found;
    struct stat existing {};
    found.exists = ::stat(found.file.c_str(), &existing) == 0;
    if (!found.exists) return found;
    if (S_ISDIR(existing.st_mode))
        found.refusal = EISDIR;
    else if ((existing.st_mode & 0222) == 0)
        found.refusal = EACCES;
    else if (::access(found.file.c_str(), W_OK) != 0)
        found.refusal = errno;  // a read-only file system says so
    found.mode = existing.st_mode & 07777;
    found.owner = existing.st_uid;
    found.group = existing.st_gid;
    return found;
}

// The mode 0666 lets the umask decide, as for any new file. The lock is the
// one a TFileStream opened for writing holds.
int CreateNamelessFile(const std::string& folder, std::intptr_t& handle) {
#ifdef O_TMPFILE
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    // It gets its name through /proc; without /proc a named one is made instead.
    if (::access(NamelessPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return EOPNOTSUPP;
    }
    ::flock(fd, LOCK_EX);
    handle = fd;
    return 0;
#else
    (void)folder;
    (void)handle;
    return EOPNOTSUPP;
#endif
}

bool NamelessUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string NamelessPath(std::intptr_t handle) {
    return "/proc/self/fd/" + std::to_string(Descriptor(handle));
}

int LinkNameless(std::intptr_t handle, const std::string& path) {
    // Through /proc, which needs no privilege, unlike a link by descriptor.
    if (::linkat(AT_FDCWD, NamelessPath(handle).c_str(), AT_FDCWD, path.c_str(),
                 AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    if (error != ENOENT) return error;
    return ::linkat(Descriptor(handle), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int CreateNewFile(const std::string& path, std::intptr_t& handle) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ::flock(fd, LOCK_EX);
    handle = fd;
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

std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
            name.ends_with(suffix))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

void RemoveUnlessHeld(const std::string& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev && S_ISREG(named.st_mode))
        ::unlink(path.c_str());
    ::close(fd);
}

int RewriteInPlace(const std::string& file, const void* content, std::size_t size,
                   TRewriteBackup* backup) {
    // From the copy on: a stop that ends the process waits for the end.
    const TStopHold hold;
    // Not through a link put there since the target was looked at.
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(st.st_mode)) error = kNotRegularFile;
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
    std::string old;
    if (error == 0) error = ReadFromStart(fd, old);
    if (error == 0 && backup != nullptr) error = backup->Keep(file, old.data(), old.size());
    if (error != 0) {
        ::close(fd);
        return error;
    }
    // The room for the new content first: without it the file stays as it
    // was, its length put back.
    if (size > old.size()) {
        error = ::posix_fallocate(fd, static_cast<off_t>(old.size()),
                                  static_cast<off_t>(size - old.size()));
        if (error != 0 && ::ftruncate(fd, static_cast<off_t>(old.size())) != 0) {
            // The old content is whole still, with room after it.
        }
    }
    if (error == 0) {
        error = WriteWhole(fd, content, size);
        if (error != 0 && WriteWhole(fd, old.data(), old.size()) != 0) {
            // The copy stays for the next start to put back.
            ::close(fd);
            return error;
        }
    }
    if (backup != nullptr) backup->Discard();
    ::close(fd);
    return error;
}

}  // namespace kelvo::replacing
