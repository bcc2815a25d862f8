/*
 * POSIX whole-file transfers using pwrite and pread at explicit offsets counted from zero, so the
 * descriptor's own file position is neither used nor moved. Each loop retries after a signal
 * interrupts it and continues after a short transfer until the count is reached.
 */
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/whole_transfers.h"

namespace kelvo {

int WriteFromStart(TSystemFile file, const void* content, std::size_t size) {
    const auto* bytes = static_cast<const char*>(content);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(file, bytes + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A write that moves zero bytes would repeat forever, so it ends with EIO.
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int ReadFromStart(TSystemFile file, std::string& content) {
    struct stat st {};
    if (::fstat(file, &st) != 0) return errno;
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n =
            ::pread(file, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    return 0;
}

}  // namespace kelvo
