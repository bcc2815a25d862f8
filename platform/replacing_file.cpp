#include "platform/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/stop_signals.h"

namespace kelvo {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string_view DirectoryPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Created with O_EXCL so that two writers never share one; the mode 0666 lets
// the umask decide, as for any new file.
std::string CreateTemporary(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(DirectoryPart(target));
        name += '.';
        name += NamePart(target);
        name +=
            '.' + std::to_string(::getpid()) + '.' + std::to_string(temporaryCounter++) + ".tmp";
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) break;
    }
    throw EFCreateError(target);
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target) : target_(target) {
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && (S_ISDIR(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
                   ::access(target.c_str(), W_OK) != 0))
        throw EFCreateError(target);
    if (exists) {
        replaced_ = true;
        mode_ = existing.st_mode & 07777;
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
    }
    temporary_ = CreateTemporary(target);
    try {
        stream_ = std::make_unique<TFileStream>(temporary_, fmOpenReadWrite | fmShareExclusive);
    } catch (...) {
        ::unlink(temporary_.c_str());
        throw EFCreateError(target);
    }
    AddLiveTemporary(temporary_);
}

TReplacingFile::~TReplacingFile() {
    stream_.reset();
    if (!committed_) ::unlink(temporary_.c_str());
    RemoveLiveTemporary(temporary_);
}

void TReplacingFile::Commit() {
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    stream_.reset();
    if (synced && replaced_) {
        // The new file takes the old one's place with its permissions and owner.
        ::chmod(temporary_.c_str(), mode_);
        if (::chown(temporary_.c_str(), owner_, group_) != 0) {
            // Only the superuser may give a file away; keeping ours is fine.
        }
    }
    if (!synced || ::rename(temporary_.c_str(), target_.c_str()) != 0) throw EFCreateError(target_);
    committed_ = true;
}

}  // namespace kelvo
