/*
 * Reads a whole name list into bytes through a POSIX descriptor, in 64 KiB chunks until end of
 * file. The source is standard input for "-", otherwise a file opened read-only.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/list_file.h"

namespace kelvo {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        // Descriptors 0 to 2 are never closed, so standard input given as "-" stays open; the -1
        // of a failed open is skipped too.
        if (fd_ > STDERR_FILENO) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int ReadListFile(const std::string& source, std::string& bytes) {
    const Descriptor file(source == "-" ? STDIN_FILENO
                                        : ::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return errno;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace kelvo
