/*
 * Gives the backup its POSIX file operations. A cache folder must be a real directory owned by,
 * and open only to, the effective user. New files are created exclusively, written and synced
 * together with their folder. A file can also be held by an exclusive flock, which Held detects
 * from another process. Reads neither follow a final link nor block on special files.
 */
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rewrite_backup_system.h"
#include "platform/whole_transfers.h"

namespace kelvo::backup {

namespace {

std::string Absolute(const char* value) {
    // A relative or unset value counts as unset.
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Where copies go: the cache folder the desktop's rules name, then a folder of
// the user's own in the temporary folder for a user without a usable home.
std::vector<std::string> Candidates() {
    std::vector<std::string> folders;
    const std::string cache = Absolute(std::getenv("XDG_CACHE_HOME"));
    const std::string home = Absolute(std::getenv("HOME"));
    // Example: with XDG_CACHE_HOME unset and HOME=/home/u, the list is /home/u/.cache/kelvo, then
    // /tmp/kelvo-cache-1000 for effective user 1000.
    if (!cache.empty())
        folders.push_back(cache + "/kelvo");
    else if (!home.empty())
        folders.push_back(home + "/.cache/kelvo");
    std::string temporary = Absolute(std::getenv("TMPDIR"));
    if (temporary.empty()) temporary = "/tmp";
    folders.push_back(temporary + "/kelvo-cache-" + std::to_string(::geteuid()));
    return folders;
}

// A folder, not a link, that only this user may enter: the records in it name
// files this user's programs write to.
bool Private(const std::string& folder) {
    struct stat st {};
    // Uses lstat, not stat, so a link to a folder is rejected; any group or other permission bit
    // rejects it too.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

int SyncFolder(const std::string& path) {
    // Keeps the trailing '/', e.g. /x/y/a.copy gives /x/y/; syncing that folder makes the new name
    // itself survive a crash.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace

std::vector<std::string> CacheFolders() {
    std::vector<std::string> folders;
    for (const std::string& folder : Candidates())
        if (Private(folder)) folders.push_back(folder);
    return folders;
}

std::string MakeCacheFolder(int& error) {
    // Starts at EACCES, so a list where every folder exists but fails Private reports that.
    error = EACCES;
    for (const std::string& folder : Candidates()) {
        // The parent of ~/.cache/kelvo may be missing too.
        const std::string parent = folder.substr(0, folder.find_last_of('/'));
        // A failure here is ignored; the mkdir below reports what matters.
        if (!parent.empty()) ::mkdir(parent.c_str(), 0700);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            continue;
        }
        if (Private(folder)) return folder;
        error = EACCES;
    }
    return {};
}

int WriteNewFile(const std::string& path, const void* content, std::size_t size,
                 std::intptr_t* held) {
    // O_EXCL fails with an already-exists error when the name is taken, and Keep then moves to
    // another stem. Mode 0600 keeps the content to the user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // The lock is taken before any byte is written, so Held sees the copy as held for its whole
    // life.
    int error = held != nullptr && ::flock(fd, LOCK_EX) != 0 ? errno : 0;
    if (error == 0) error = WriteFromStart(fd, content, size);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0) error = SyncFolder(path);
    if (error != 0 || held == nullptr) ::close(fd);
    // A failed step leaves no partial file behind.
    if (error != 0) ::unlink(path.c_str());
    if (error == 0 && held != nullptr) *held = fd;
    return error;
}

void Release(std::intptr_t held) noexcept {
    ::close(static_cast<int>(held));
}

bool Held(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // A shared, non-blocking lock fails while another open file holds the exclusive one; any other
    // flock failure also counts as held.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

std::string AbsolutePath(const std::string& path) {
    if (path.starts_with('/')) return path;
    std::string folder(4096, '\0');
    // Doubles the buffer from 4096 while getcwd reports it too small; any other failure returns
    // the path as given.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return path;
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder + "/" + path;
}

bool ReadWhole(const std::string& path, std::string& content) {
    // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps a FIFO from blocking
    // the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    content.clear();
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // True only when the loop ended at end of file; a read error other than EINTR leaves n
    // negative.
    return n == 0;
}

}  // namespace kelvo::backup
