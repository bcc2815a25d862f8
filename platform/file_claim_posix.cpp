#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/exceptions.h"
#include "platform/file_claim.h"

namespace kelvo {

namespace {

// A reader's descriptor: opening never waits on a pipe planted at the name.
int OpenToLock(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

// The folder of `path` locked while a writer replaces a file in it (exclusive)
// or a claim is taken (shared), so that the writer's look at the file there
// and its replacement are one step to the claimer. A folder that cannot be
// opened goes without.
class TFolderLock {
public:
    TFolderLock(const std::string& path, int operation) {
        const std::string::size_type slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, operation) != 0 && errno == EINTR) {
        }
    }
    ~TFolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int fd_ = -1;
};

struct TFileClaim::Held {
    explicit Held(int descriptor) : fd(descriptor) {}
    ~Held() { ::close(fd); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    int fd;
};

TFileClaim::TFileClaim(std::unique_ptr<Held> held) : held_(std::move(held)) {}
TFileClaim::TFileClaim(TFileClaim&&) noexcept = default;
TFileClaim& TFileClaim::operator=(TFileClaim&&) noexcept = default;
TFileClaim::~TFileClaim() = default;

std::size_t TFileClaim::Room() {
    // The descriptors the conversions themselves need, with plenty to spare.
    constexpr rlim_t reserve = 256;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
    return limit.rlim_cur > 2 * reserve ? static_cast<std::size_t>(limit.rlim_cur - reserve)
                                        : static_cast<std::size_t>(limit.rlim_cur / 2);
}

std::optional<TFileClaim> TFileClaim::Take(const std::string& path, const TFileIdentity& expected) {
    const TFolderLock folder(path, LOCK_SH);
    const int fd = OpenToLock(path);
    if (fd < 0) return std::nullopt;
    auto held = std::make_unique<Held>(fd);
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return std::nullopt;
    // Locked first, looked at after: a writer that replaces the file from now
    // on finds the lock, one that did before has changed what we see.
    if (FileIdentity(path) != expected) return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_dev != expected.Volume ||
        status.st_ino != expected.Number)
        return std::nullopt;
    return TFileClaim(std::move(held));
}

TReplaceGuard::TReplaceGuard(const std::string& path)
    : folder_(std::make_unique<TFolderLock>(path, LOCK_EX)), handle_(OpenToLock(path)) {
    if (handle_ < 0) return;  // nothing there to claim
    if (::flock(handle_, LOCK_EX | LOCK_NB) == 0) return;
    Release();
    throw Exception(FormatText(msg::DestinationHeld, {path}));
}

TReplaceGuard::~TReplaceGuard() {
    Release();
}

void TReplaceGuard::Release() {
    if (handle_ >= 0) ::close(std::exchange(handle_, -1));
    folder_.reset();
}

}  // namespace kelvo
