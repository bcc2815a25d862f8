#include "platform/trash.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/whole_transfers.h"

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

std::string Join(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
}

std::string RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

[[noreturn]] void Refuse(const std::string& folder, std::string_view reason) {
    throw ETrashError(FormatText(msg::TrashNoPlace, {folder, reason}));
}

// The mount a file lies on. Two folders of one file system can still be two
// mounts (bind mounts), across which nothing renames, so the mount is compared
// where the kernel tells it, the device otherwise.
struct Volume {
    std::optional<std::uint64_t> mount;
    dev_t device = 0;
    std::optional<bool> mountRoot;  // whether this is the mount's top folder

    bool operator==(const Volume& other) const {
        if (mount && other.mount) return *mount == *other.mount;
        return device == other.device;
    }
};

std::optional<Volume> VolumeAt(int folder, const char* path, int flags) {
    struct statx st {};
    if (::statx(folder, path, flags, STATX_BASIC_STATS | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    Volume volume;
    volume.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    if (st.stx_mask & STATX_MNT_ID) volume.mount = st.stx_mnt_id;
    if (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        volume.mountRoot = (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return volume;
}

std::optional<Volume> VolumeOf(const std::string& path) {
    return VolumeAt(AT_FDCWD, path.c_str(), 0);
}

// The volume of `path`, or of its nearest ancestor that exists.
std::optional<Volume> VolumeAround(std::string path) {
    std::optional<Volume> volume;
    while (!(volume = VolumeOf(path)) && path != "/" && path != ".") path = ParentOf(path);
    return volume;
}

// The mount point above the real folder `folder`. The kernel names it where it
// can, so that no folder outside the volume need be looked at; otherwise it is
// the last folder going up that is still on the same mount.
std::string TopFolder(std::string folder, const Volume& volume) {
    while (folder != "/") {
        const std::optional<Volume> here = VolumeOf(folder);
        if (here && here->mountRoot) {
            if (*here->mountRoot) break;
        } else {
            const std::optional<Volume> above = VolumeOf(ParentOf(folder));
            if (!above || !(*above == volume)) break;
        }
        folder = ParentOf(folder);
    }
    return folder;
}

std::string HomeTrash() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

// The folders above the home trash are the user's own choice and may be links;
// they are made 0700 where missing.
bool MakeFolders(const std::string& path) {
    if (path.empty() || path == "/") return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    if (!MakeFolders(ParentOf(path))) return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Who besides the owner may write an existing trash folder. In the home trash
// its group may: a umask of 002 with the user's private group makes folders so.
enum class TOthers { MayNotWrite, GroupMayWrite };

// Opens `name` in `parent` as a folder that only this user controls: made with
// mode 0700 when missing; an existing one must be a real folder (not a link),
// owned by the user and writable by no one else. The checks are made on the
// opened folder, so a name swapped after them is never the one used.
FileDescriptor OpenOwnFolder(int parent, const std::string& name, const std::string& path,
                             TOthers others) {
    const bool made = ::mkdirat(parent, name.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) Refuse(path, Reason(errno));
    FileDescriptor folder(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) Refuse(path, msg::TrashIsLink);
            if (!S_ISDIR(st.st_mode)) Refuse(path, msg::TrashNotFolder);
        }
        Refuse(path, Reason(error));
    }
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0) Refuse(path, Reason(errno));
    if (st.st_uid != ::geteuid()) Refuse(path, msg::TrashOtherOwner);
    if (made) {
        // Exactly 0700 whatever the umask.
        if ((st.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
            Refuse(path, Reason(errno));
    } else if (st.st_mode & (others == TOthers::GroupMayWrite ? S_IWOTH : S_IWGRP | S_IWOTH)) {
        Refuse(path, msg::TrashWritableByOthers);
    }
    return folder;
}

struct TrashFolders {
    std::string path;
    FileDescriptor files;
    FileDescriptor info;
};

// The trash folder `name` in `parent` with its files/ and info/, each checked.
TrashFolders OpenTrash(int parent, const std::string& name, const std::string& path,
                       TOthers others = TOthers::MayNotWrite) {
    const FileDescriptor trash = OpenOwnFolder(parent, name, path, others);
    TrashFolders folders{path, {}, {}};
    folders.files = OpenOwnFolder(trash.get(), "files", path + "/files", others);
    folders.info = OpenOwnFolder(trash.get(), "info", path + "/info", others);
    return folders;
}

// A shared .Trash is the administrator's: usable only as a real folder with the
// sticky bit, so that no user can move or remove another's folder in it.
FileDescriptor OpenSharedTrash(int top) {
    FileDescriptor shared(::openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!shared.valid() || ::fstat(shared.get(), &st) != 0 || !(st.st_mode & S_ISVTX))
        return FileDescriptor();
    return shared;
}

// A volume's own trash: the user's folder in the shared .Trash where that is
// safe, else .Trash-UID, never one that another user controls.
TrashFolders VolumeTrash(const std::string& top, const Volume& volume) {
    const std::string uid = std::to_string(::getuid());
    const std::string ownName = ".Trash-" + uid;
    const FileDescriptor topFolder(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFolder.valid()) Refuse(Join(top, ownName), Reason(errno));
    const std::optional<Volume> topVolume = VolumeAt(topFolder.get(), "", AT_EMPTY_PATH);
    if (!topVolume || !(*topVolume == volume)) Refuse(Join(top, ownName), Reason(EXDEV));

    const FileDescriptor shared = OpenSharedTrash(topFolder.get());
    if (shared.valid()) {
        try {
            return OpenTrash(shared.get(), uid, Join(top, ".Trash/" + uid));
        } catch (const ETrashError&) {
            // One of another user's there, or none we may make: our own instead.
        }
    }
    return OpenTrash(topFolder.get(), ownName, Join(top, ownName));
}

TrashFolders HomeTrashFolders(const std::string& home) {
    const std::string dataHome = ParentOf(home);
    if (!MakeFolders(dataHome)) Refuse(home, Reason(errno));
    const FileDescriptor parent(::open(dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) Refuse(home, Reason(errno));
    return OpenTrash(parent.get(), NameOf(home), home, TOthers::GroupMayWrite);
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

// Moves without replacing; where the file system cannot promise that, the
// caller has looked first, in a folder only this user may write.
int MoveInto(int fromFolder, const std::string& name, int toFolder, const std::string& newName) {
    if (::renameat2(fromFolder, name.c_str(), toFolder, newName.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return ::renameat(fromFolder, name.c_str(), toFolder, newName.c_str()) == 0 ? 0 : errno;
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
    const std::string name = NameOf(path);
    const FileDescriptor source(::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!source.valid() || name.empty() ||
        ::fstatat(source.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw ETrashError(FormatText(msg::TrashMissingFile, {path}));
    const std::string folder = RealPath(ParentOf(path));
    const std::optional<Volume> volume = VolumeAt(source.get(), "", AT_EMPTY_PATH);
    if (folder.empty() || !volume) throw ETrashError(FormatText(msg::TrashMissingFile, {path}));
    const std::string original = Join(folder, name);

    // The home trash for a file on its volume; otherwise the volume's own, where
    // the path is kept below the top folder so that it still restores when the
    // volume is mounted elsewhere.
    const std::string home = HomeTrash();
    const std::optional<Volume> homeVolume = VolumeAround(home);
    std::string pathKey = original;
    TrashFolders trash;
    if (homeVolume && *homeVolume == *volume) {
        trash = HomeTrashFolders(home);
    } else {
        const std::string top = TopFolder(folder, *volume);
        if (top != "/") pathKey = original.substr(top.size() + 1);
        trash = VolumeTrash(top, *volume);
    }

    const std::string text = "[Trash Info]\nPath=" + EscapeTrashPath(pathKey) +
                             "\nDeletionDate=" + DeletionDate() + "\n";
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string trashName = Candidate(name, n);
        const std::string infoName = trashName + ".trashinfo";
        // The info file is made first and exclusively: it claims the name.
        const FileDescriptor info(::openat(trash.info.get(), infoName.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                           0600));
        if (!info.valid()) {
            if (errno == EEXIST) continue;
            throw ETrashError(FormatText(msg::TrashMoveFailed, {trash.path, Reason(errno)}));
        }
        int error = WriteFromStart(info.get(), text.data(), text.size());
        if (error == 0 && ::fsync(info.get()) != 0) error = errno;
        const bool written = error == 0;
        struct stat taken {};
        if (written &&
            ::fstatat(trash.files.get(), trashName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            // A file left without its info file keeps its name.
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            continue;
        }
        if (written) error = MoveInto(source.get(), name, trash.files.get(), trashName);
        if (!written || error != 0) {
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            if (written && error == EEXIST) continue;
            throw ETrashError(FormatText(msg::TrashMoveFailed, {trash.path, Reason(error)}));
        }
        return trash.path + "/files/" + trashName;
    }
    throw ETrashError(FormatText(msg::TrashMoveFailed, {trash.path, Reason(EEXIST)}));
}

}  // namespace kelvo
