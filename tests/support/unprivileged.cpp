/*
 * Runs a callback in a forked child that first gives up root's groups, group id and user id, and
 * brings the callback's string back through a pipe. The parent reads until the child's end closes,
 * then reaps it.
 */
#include "tests/support/unprivileged.h"

#include <exception>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvo::test {

namespace {

bool DropRights() {
    if (::geteuid() != 0) return true;
    // The order matters: groups and group id can only be changed while still root, which setresuid
    // ends.
    return ::setgroups(0, nullptr) == 0 &&
           ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0 &&
           ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0;
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // On an error or a zero-byte write the rest is dropped, and the parent sees a shorter
        // outcome.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string RunUnprivileged(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(channel[0]);
        std::string outcome;
        try {
            // Exceptions become text, so none leaves the child's copy of the test program's stack.
            outcome = DropRights() ? body() : "cannot drop the superuser's rights";
        } catch (const std::exception& e) {
            outcome = std::string("raised: ") + e.what();
        }
        WriteAll(channel[1], outcome);
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reading to end of file works only because the parent closed its write end above; otherwise
    // read would never return 0.
    std::string outcome;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) outcome.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Killed by a signal: whatever the child wrote before is kept after the prefix.
    if (!WIFEXITED(status)) return "the child died: " + outcome;
    return outcome;
}

}  // namespace kelvo::test
