/*
 * Streams a regular file through a POSIX descriptor. The constructor opens non-blocking, rejects
 * anything but a regular file, takes the flock the mode asks for, truncates only under that lock
 * for fmCreate, then restores blocking I/O; any failure closes the descriptor and throws with the
 * system's code.
 */
#include "platform/file_stream.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"

namespace kelvo {

namespace {

int OpenFlags(unsigned mode) {
    // fmCreate's low bits are zero, so it is tested before them; the file is created without
    // O_TRUNC, truncation waiting for the lock.
    if (mode == fmCreate) return O_RDWR | O_CREAT;
    // A value of 3 in the access bits falls to read-only.
    switch (mode & 0x3) {
        case fmOpenWrite:
            return O_WRONLY;
        case fmOpenReadWrite:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

int LockKind(unsigned mode) {
    // Any writer locks exclusively; readers follow the share bits, so fmOpenRead|fmShareDenyWrite
    // (0x20) takes a shared lock, while fmShareDenyNone or no share bits take none.
    if (mode == fmCreate || (mode & 0x3) != fmOpenRead) return LOCK_EX;
    const unsigned share = mode & 0xF0;
    if (share == fmShareExclusive) return LOCK_EX;
    if (share == fmShareDenyWrite || share == fmShareDenyRead) return LOCK_SH;
    return 0;
}

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path) {
    const bool create = mode == fmCreate;
    // Non-blocking, so that a named pipe without a writer cannot hold the open;
    // only regular files are streamed (a folder, pipe, device or socket is not).
    const int fd = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
    const int lock = fd >= 0 ? LockKind(mode) : 0;
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int error = fd < 0 ? errno : 0;
    // A folder reports EISDIR and any other non-regular file kNotRegularFile; the errno of the
    // failing step is used only when neither applies.
    if (fd >= 0 && !regular) error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    // Truncate only once the lock is held, so a file in use is never emptied.
    const bool ok = regular && (lock == 0 || ::flock(fd, lock | LOCK_NB) == 0) &&
                    (!create || ::ftruncate(fd, 0) == 0) &&
                    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!ok) {
        // errno is read before close can change it; a lock held elsewhere fails at once rather
        // than waiting.
        if (error == 0) error = errno;
        if (fd >= 0) ::close(fd);
        if (create) throw EFCreateError(path, error);
        throw EFOpenError(path, error);
    }
    handle_ = fd;
}

TFileStream::TFileStream(std::intptr_t handle, const std::string& path)
    : path_(path), handle_(handle) {}

TFileStream::~TFileStream() {
    if (handle_ >= 0) ::close(Descriptor(handle_));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(Descriptor(handle_), out + done, count - done);
        // Interrupted calls are retried; an error or end of file ends the loop, which returns the
        // bytes moved so far.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(Descriptor(handle_), in + done, count - done);
        // As in Read; a write that moves zero bytes also stops the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
    if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
    const off_t at = ::lseek(Descriptor(handle_), static_cast<off_t>(offset), whence);
    // On failure the position is left as it was and reported.
    if (at < 0) return ::lseek(Descriptor(handle_), 0, SEEK_CUR);
    return at;
}

void TFileStream::SetSize(std::int64_t size) {
    if (::ftruncate(Descriptor(handle_), static_cast<off_t>(size)) != 0) throw EWriteError();
    if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

int TFileStream::FlushToDisk() {
    return ::fsync(Descriptor(handle_)) == 0 ? 0 : errno;
}

}  // namespace kelvo
