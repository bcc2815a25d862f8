#include "platform/trash.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

constexpr int kMaxNameTries = 10000;

std::string Reason(int error) {
    return std::strerror(error);
}

std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

// The device of `path`, or of its nearest ancestor that exists.
dev_t DeviceOf(std::string path) {
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0 && path != "/" && path != ".") path = ParentOf(path);
    return st.st_dev;
}

std::string HomeTrash() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

// The top folder of the volume the real folder `folder` lies on.
std::string TopFolder(std::string folder, dev_t device) {
    while (folder != "/") {
        const std::string parent = ParentOf(folder);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
        folder = parent;
    }
    return folder;
}

// A folder of ours: made with mode 0700 when missing; an existing one must be
// a real folder, not a link to one.
bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool MakeFolders(const std::string& path) {
    if (path.empty() || path == "/") return true;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return MakeFolder(path);
    return MakeFolders(ParentOf(path)) && MakeFolder(path);
}

struct TrashPlace {
    std::string folder;
    std::string pathKey;  // the original path as the info file records it
};

// A volume's shared .Trash is used only as the layout allows: a real folder
// with the sticky bit; otherwise the user's own .Trash-UID.
std::string VolumeTrash(const std::string& top) {
    const std::string uid = std::to_string(::getuid());
    const std::string shared = (top == "/" ? "" : top) + "/.Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        return shared + "/" + uid;
    return shared + "-" + uid;
}

TrashPlace PlaceFor(const std::string& path, dev_t device) {
    const std::string folder = RealPath(ParentOf(path));
    if (folder.empty()) throw ETrashError(FormatText(msg::TrashMissingFile, {path}));
    const std::string original = (folder == "/" ? "" : folder) + "/" + NameOf(path);
    const std::string home = HomeTrash();
    if (DeviceOf(home) == device) return {home, original};
    // On another volume the path is kept below its top folder, so the trash
    // still restores when the volume is mounted elsewhere.
    const std::string top = TopFolder(folder, device);
    return {VolumeTrash(top), top == "/" ? original : original.substr(top.size() + 1)};
}

std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// "a.bmp", "a.2.bmp", "a.3.bmp", ...
std::string Candidate(const std::string& name, int n) {
    if (n == 1) return name;
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = stem.size() == name.size() ? "" : name.substr(dot);
    return stem + "." + std::to_string(n) + ext;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string EscapeTrashPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') ||
            std::string_view("-_.~/").find(c) != std::string_view::npos) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped;
}

std::string MoveToTrash(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw ETrashError(FormatText(msg::TrashMissingFile, {path}));
    const TrashPlace place = PlaceFor(path, st.st_dev);
    const std::string files = place.folder + "/files", info = place.folder + "/info";
    if (!MakeFolders(files) || !MakeFolders(info))
        throw ETrashError(FormatText(msg::TrashNoPlace, {place.folder, Reason(errno)}));

    const std::string text = "[Trash Info]\nPath=" + EscapeTrashPath(place.pathKey) +
                             "\nDeletionDate=" + DeletionDate() + "\n";
    const std::string name = NameOf(path);
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string trashName = Candidate(name, n);
        const std::string infoFile = info + "/" + trashName + ".trashinfo";
        const std::string trashed = files + "/" + trashName;
        // The info file is made first and exclusively: it claims the name.
        FileDescriptor fd(::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            throw ETrashError(FormatText(msg::TrashMoveFailed, {place.folder, Reason(errno)}));
        }
        struct stat taken {};
        const bool written = WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
        const int writeError = errno;
        if (written && ::lstat(trashed.c_str(), &taken) == 0) {
            // A file left without its info file keeps its name.
            ::unlink(infoFile.c_str());
            continue;
        }
        if (!written || ::rename(path.c_str(), trashed.c_str()) != 0) {
            const int error = written ? errno : writeError;
            ::unlink(infoFile.c_str());
            throw ETrashError(FormatText(msg::TrashMoveFailed, {place.folder, Reason(error)}));
        }
        return trashed;
    }
    throw ETrashError(FormatText(msg::TrashMoveFailed, {place.folder, Reason(EEXIST)}));
}

}  // namespace kelvo
