#include "platform/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/memory_stream.h"
#include "platform/stop_signals.h"

namespace kelvo {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string_view DirectoryPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// A name of fixed length, so that any target name the file system takes
// leaves room for it. Created with O_EXCL so that two writers never share
// one; the mode 0666 lets the umask decide, as for any new file. Empty, with
// errno set, when none can be made.
std::string CreateTemporary(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".kelvo-%08x%08x.tmp", static_cast<unsigned>(::getpid()),
                      temporaryCounter++);
        std::string path(DirectoryPart(target));
        path += name;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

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
        path = to.front() == '/' ? to : std::string(DirectoryPart(path)) + to;
    }
    return path;
}

bool WriteAll(int fd, const unsigned char* data, std::int64_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target)
    : target_(target), file_(FollowLinks(target)) {
    struct stat existing {};
    const bool exists = ::stat(file_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw EFCreateError(target, EISDIR);
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(file_.c_str(), W_OK) != 0))
        throw EFCreateError(target, EACCES);
    if (exists) {
        replaced_ = true;
        mode_ = existing.st_mode & 07777;
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
    }
    temporary_ = CreateTemporary(file_);
    if (temporary_.empty()) {
        // A folder we may not write: an existing file is rewritten in place.
        const int error = errno;
        const bool folderRefused = error == EACCES || error == EPERM;
        if (!exists || !folderRefused) throw EFCreateError(target, error);
        stream_ = std::make_unique<TMemoryStream>();
        return;
    }
    try {
        stream_ = std::make_unique<TFileStream>(temporary_, fmOpenReadWrite | fmShareExclusive);
    } catch (const EStreamError& e) {
        ::unlink(temporary_.c_str());
        throw EFCreateError(target, e.SystemError());
    }
    AddLiveTemporary(temporary_);
}

TReplacingFile::~TReplacingFile() {
    stream_.reset();
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    if (!temporary_.empty()) RemoveLiveTemporary(temporary_);
}

void TReplacingFile::Commit() {
    if (temporary_.empty()) return RewriteInPlace();
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    int error = synced ? 0 : errno;
    if (fd >= 0) ::close(fd);
    stream_.reset();
    if (synced && replaced_) {
        // The new file takes the old one's place with its permissions and owner.
        ::chmod(temporary_.c_str(), mode_);
        if (::chown(temporary_.c_str(), owner_, group_) != 0) {
            // Only the superuser may give a file away; keeping ours is fine.
        }
    }
    if (synced && ::rename(temporary_.c_str(), file_.c_str()) != 0) error = errno;
    if (error != 0) throw EFCreateError(target_, error);
    committed_ = true;
}

// Truncating is the point of no return: everything before it could still fail
// without touching the target.
void TReplacingFile::RewriteInPlace() {
    auto& memory = static_cast<TMemoryStream&>(*stream_);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool written = fd >= 0 && WriteAll(fd, memory.Memory(), memory.Size()) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0) {
        written = false;
        if (error == 0) error = errno;
    }
    stream_.reset();
    if (!written) throw EFCreateError(target_, error);
    committed_ = true;
}

}  // namespace kelvo
